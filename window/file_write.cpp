#include "window/file_write.h"

#include "study/output.h"
#include "text/system_reason.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <string>

#include <sys/stat.h>

TFileWriteError::TFileWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(path), reason).toStdString())
{
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // The output's own names for standard output are no file's name here.
    if (path.isEmpty())
        throw TFileWriteError(path, QString::fromStdString(SystemReason(ENOENT)));
    const std::string name = path == QLatin1String("-") ? std::string("./-") : QFile::encodeName(path).toStdString();
    // A FIFO or a device would be written in place and could wait for a
    // reader for ever on the window's thread: only regular files are saved.
    struct stat target {};
    if (::stat(name.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode))
        throw TFileWriteError(path, QStringLiteral("не обычный файл"));
    // The command line's writer: a temporary file beside the target with
    // the mode, owner and ACL of the file it replaces, synced, renamed over
    // it and its folder synced; a failure leaves the old file as it was.
    try {
        TOutput output(name);
        output.Write(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        output.Commit();
    } catch (const TOutputError& failure) {
        throw TFileWriteError(path, QString::fromStdString(SystemReason(failure.Error != 0 ? failure.Error : EIO)));
    }
}
