/*
 * Translates error numbers into short Russian phrases that can be put into a longer message. One
 * switch holds all the wording, and the text for a thread that failed to start is built on top of
 * it. Neither function reads errno: the number comes from the caller, who has to save it before
 * another call can overwrite it.
 */
#include "text/system_reason.h"

#include <cerrno>

std::string SystemReason(int error)
{
    // Two labels with the same value do not compile, so a constant that is an alias on the target
    // system must be left out. Several labels, such as ENOMEDIUM, EUCLEAN and EREMOTEIO, are
    // Linux's own and tie the file to it.
    switch (error) {
    case ENOENT:
        return "нет такого файла или папки";
    case EACCES:
    // EPERM and EACCES differ for the system but share one phrase, as both come down to missing
    // rights.
    case EPERM:
        return "нет прав доступа";
    case ENOSPC:
    // An exhausted quota reads as a full disk, though other users may still have room.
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
    // Also what starting a thread reports when a limit on threads is reached. On Linux EWOULDBLOCK
    // has the same value and so is covered.
    case EAGAIN:
        return "ресурс временно недоступен";
    case ENOMEM:
        return "не хватает памяти";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case EBADF:
        return "дескриптор не открыт для записи";
    case EPIPE:
        return "читатель канала закрыл его";
    case ELOOP:
        return "слишком много символических ссылок подряд";
    case EBUSY:
        return "файл или устройство заняты";
    case ENXIO:
        return "нет такого устройства или адреса";
    case ENODEV:
        return "нет такого устройства";
    case EIO:
        return "ошибка ввода-вывода";
    case EINTR:
        return "прервано сигналом";
    case EEXIST:
        return "файл уже существует";
    case EXDEV:
        return "переименование между файловыми системами невозможно";
    case EINVAL:
        return "недопустимый аргумент";
    case EMFILE:
        return "у процесса открыто слишком много файлов";
    case ENFILE:
        return "в системе открыто слишком много файлов";
    case ETXTBSY:
        return "файл занят: это исполняемая программа";
    case ENOLCK:
        return "нет доступных блокировок файлов";
    // On Linux ENOTSUP is the same number, so it gets this phrase too.
    case EOPNOTSUPP:
        return "операция не поддерживается";
    case ENOSYS:
        return "функция не реализована в системе";
    case ESTALE:
        return "устаревший дескриптор сетевого файла";
    case ETIMEDOUT:
        return "время ожидания истекло";
    case ENOTEMPTY:
        return "папка не пуста";
    case EMLINK:
        return "слишком много ссылок";
    case ESPIPE:
        return "файл не допускает перемещения по нему";
    case EOVERFLOW:
        return "значение слишком велико";
    case EFAULT:
        return "неверный адрес";
    case EDEADLK:
        return "взаимная блокировка";
    case ENOTCONN:
        return "соединение не установлено";
    case ECONNRESET:
        return "соединение сброшено";
    case ECONNREFUSED:
        return "в соединении отказано";
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return "узел недоступен";
    case ENETDOWN:
    case ENETUNREACH:
        return "сеть недоступна";
    case ENOBUFS:
        return "не хватает места в буферах";
    case ENOTTY:
        return "неподходящая операция для этого устройства";
    case ERANGE:
        return "результат вне допустимого диапазона";
    case ENODATA:
        return "нет данных";
    case ENOMEDIUM:
        return "нет носителя";
    case EUCLEAN:
        return "файловая система повреждена";
    case EREMOTEIO:
        return "ошибка ввода-вывода на удалённой стороне";
    case ECANCELED:
        return "операция отменена";
    case ESRCH:
        return "нет такого процесса";
    case E2BIG:
        return "слишком длинный список аргументов";
    case ENOEXEC:
        return "не исполняемый файл";
    case ECHILD:
        return "нет дочерних процессов";
    case ENOTBLK:
        return "нужно блочное устройство";
    case EDOM:
        return "аргумент вне области определения";
    case ENOTSOCK:
        return "не сокет";
    default:
        // Keeps an unlisted number visible so it can be looked up; 0, which is no error, also ends
        // here as "системная ошибка 0".
        return "системная ошибка " + std::to_string(error);
    }
}

// Expects the error number of the failed start itself, for example EAGAIN, which gives "Не удалось
// запустить поток: ресурс временно недоступен".
std::string NoThreadText(int error) { return "Не удалось запустить поток: " + SystemReason(error); }
