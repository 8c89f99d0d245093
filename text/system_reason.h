#pragma once

// The system's reason for a failed file operation, in the user's words.

#include <string>

// The reason for the error number `error` (errno): Russian for the failures
// a user meets when saving (no such file or folder, no permission, a full
// disk, a read-only file system, a folder in place of a file), otherwise the
// C library's own text.
std::string SystemReason(int error);
