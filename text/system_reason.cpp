/*
 * Maps an errno value to a phrase for the user, giving one text to codes with the same meaning for
 * them, such as a full disk and an exceeded quota.
 */
#include "text/system_reason.h"

#include <cerrno>
#include <cstring>

std::string SystemReason(int error)
{
    switch (error) {
    case ENOENT:
        return "нет такого файла или папки";
    case EACCES:
    case EPERM:
        return "нет прав доступа";
    case ENOSPC:
    case EDQUOT:
        return "на диске нет места";
    case EROFS:
        return "файловая система только для чтения";
    case EFBIG:
        return "файл слишком большой";
    case EISDIR:
        return "это папка";
    case ENOTDIR:
        return "часть пути — не папка";
    case EAGAIN:
        return "ресурс временно недоступен";
    case ENOMEM:
        return "не хватает памяти";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case EBADF:
        return "дескриптор не открыт для записи";
    default:
        // Copied into the returned string at once, since a later strerror call may overwrite the C
        // library's buffer.
        return std::strerror(error);
    }
}
