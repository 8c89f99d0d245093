#pragma once

// The system's reason for a failed file operation or thread, in the user's words.

#include <string>

// The reason for the error number `error` (errno), in Russian: the
// failures a user meets when saving (no such file or folder, no
// permission, a full disk, ...), starting threads, reading and writing
// streams and locking files; «системная ошибка N» for a number without
// words of its own. Never the C library's English text.
std::string SystemReason(int error);

// What a run or a series that could not start its thread says, with the
// system's reason for the error number `error`: "Не удалось запустить
// поток: ресурс временно недоступен".
std::string NoThreadText(int error);
