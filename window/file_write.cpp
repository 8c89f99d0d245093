#include "window/file_write.h"

#include "text/system_reason.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The error number that stands for a failure Qt reports without one (such
// as a target it judges not writable): Qt's own text is English.
int ErrorNumberOf(QFileDevice::FileError kind)
{
    return kind == QFileDevice::PermissionsError ? EACCES : EIO;
}

// The reason for the failure of the call just made on `file`, in the user's
// words: the system's error number, or the one that stands for Qt's kind.
QString FailureReason(const QSaveFile& file, int error)
{
    return QString::fromStdString(SystemReason(error != 0 ? error : ErrorNumberOf(file.error())));
}

// Makes the rename that gave the file its name durable: a crash right after
// a save then cannot lose the new name. Best effort: the file is complete
// either way, so a folder that cannot be synced is no failure of the save.
void SyncFolderOf(const QString& path)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

} // namespace

TFileWriteError::TFileWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(path), reason).toStdString())
{
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile refuses a folder without a system call, so without a reason.
    if (QFileInfo(path).isDir())
        throw TFileWriteError(path, QString::fromStdString(SystemReason(EISDIR)));
    // QSaveFile writes beside the target and renames on commit; without
    // direct-write fallback it never writes into the target itself.
    // Unbuffered, a failing write reports its own reason.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TFileWriteError(path, FailureReason(file, errno));
    // A short write carries no reason: the next one gives it (a full disk,
    // a size limit).
    for (qint64 written = 0; written < bytes.size();) {
        errno = 0;
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0) {
            const QString reason = FailureReason(file, errno);
            file.cancelWriting();
            throw TFileWriteError(path, reason);
        }
        written += wrote;
    }
    errno = 0;
    if (!file.commit())
        throw TFileWriteError(path, FailureReason(file, errno));
    SyncFolderOf(path);
}
