#include "window/file_write.h"

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>

TFileWriteError::TFileWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(path), reason).toStdString())
{
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes beside the target and renames on commit; without
    // direct-write fallback it never writes into the target itself.
    // Unbuffered, a failing write reports its own reason.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TFileWriteError(path, file.errorString());
    // A short write carries no reason: the next one gives it (a full disk,
    // a size limit).
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw TFileWriteError(path, reason);
        }
        written += wrote;
    }
    if (!file.commit())
        throw TFileWriteError(path, file.errorString());
}
