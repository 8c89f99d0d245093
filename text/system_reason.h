#pragma once

// The system's reason for a failed file operation or thread, in the user's words.

#include <string>

// The reason for the error number `error` (errno): Russian for the failures
// a user meets when saving (no such file or folder, no permission, a full
// disk, a read-only file system, a file over the size limit, a folder in
// place of a file) and when starting threads (a resource not available
// now, too little memory), otherwise the C library's own text.
std::string SystemReason(int error);
