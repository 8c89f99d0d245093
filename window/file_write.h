#pragma once

// Writing a whole file so that it is either there complete or not at all.

#include <stdexcept>

class QByteArray;
class QString;

// A file that could not be written: "Не удалось записать файл «<path>»:
// <reason>", with the system's reason. UTF-8.
struct TFileWriteError : std::runtime_error {
    TFileWriteError(const QString& path, const QString& reason);
};

// Writes `bytes` to `path` as the command line writes its output
// (study/output.h): a regular file through a temporary file in its folder,
// renamed to `path` once complete and synced, replacing a file of that name
// with its mode, owner and ACL. On failure the temporary file is gone, an
// existing file is untouched, and TFileWriteError names `path` and the
// reason.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);
