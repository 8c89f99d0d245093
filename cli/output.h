#pragma once

// Where the text goes: standard output, or a file that appears under its
// name only once it is complete. A regular file (or a new one) is written
// to a temporary file beside it, readable by its owner alone, and renamed
// over it at the end with the mode, owner and group of the file it
// replaces, so an interrupted or failed run leaves no file, and an earlier
// file of that name as it was. A symbolic link is followed and its target
// replaced so. A file this process may not write is refused, not replaced.
// Anything else (a device, a pipe) is written in place.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/types.h>

// Syncs the folder that holds `path`, so that a file's new name there (a
// rename, a creation) survives a crash of the machine too; a folder that
// cannot be synced is left as it is.
void SyncFolderOf(const std::string& path);

// The output cannot be written; the message names it and gives the system's reason.
struct TOutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TOutput {
public:
    // `path` empty: standard output. Throws TOutputError.
    explicit TOutput(const std::string& path);
    // Without Commit, removes the temporary file.
    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    // Throws TOutputError.
    void Write(const std::string& text);

    // Flushes everything and gives the file its name. Throws TOutputError.
    void Commit();

private:
    // A temporary file beside target_; -1 with errno set on failure.
    int OpenTemporary();
    // Gives the temporary file the permissions and owner the finished file keeps.
    void SetFinalAttributes();
    // Removes the temporary file, if any.
    void Discard();
    [[noreturn]] void Fail(int error) const;

    std::string path_;      // as given; empty for standard output
    std::string target_;    // path_ with symbolic links followed: the file replaced
    std::string temporary_; // the file written, when renamed at the end
    std::FILE* file_ = nullptr;
    bool replacing_ = false; // target_ exists and keeps its mode and owner
    mode_t mode_ = 0;        // the finished file's permission bits
    uid_t owner_ = 0;
    gid_t group_ = 0;
};
