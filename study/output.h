#pragma once

// Where the text goes.
//
// - Standard output (path "" or "-"), and a descriptor already open: a
//   path that leads to an entry of this process's descriptor folder
//   ("/dev/stdout", "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N", however
//   spelled or linked to) is written through descriptor 1, 2 or N as the
//   caller opened it, so a shell's ">>" appends; nothing is reopened or
//   replaced.
// - A path that exists and is not a regular file (a device, a FIFO) is
//   opened and written in place. A FIFO's open waits for a reader in a way
//   a stop ends at once.
// - A regular file, or a new one, is written to a temporary file beside
//   it, ".kestrova-HHHHHHHH.XXXXXX" (HHHHHHHH names the target, so any
//   name that fits fits its temporary too), and renamed over it at the end.
//   The temporary file is its writer's alone (0600) or, when it replaces a
//   file, has that file's mode, ACL, owner and group from the start; before
//   the rename it also gets the replaced file's other extended attributes,
//   and a new file what open(2) with 0666 would give it. A symbolic link is followed and its target replaced so. A
//   file this process may not write, or a name too long for its folder, is
//   refused at once. The temporary file is locked while written; a locked
//   one is another writer's, and an unlocked one of the same target, left
//   by a writer that was killed, is removed when the next writer starts. A
//   file system without locks is refused.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <utility>

// The folder part of `path` with its final slash, or "" for a bare name.
std::string FolderOf(const std::string& path);

// ".kestrova-HHHHHHHH." for the target `path` (HHHHHHHH the CRC-32 of its
// name): what the names of its temporary files begin with.
std::string TemporaryStem(const std::string& path);

// The last part of `path` is longer than its folder takes, or the whole
// path is longer than the system's limit.
bool NameTooLong(const std::string& path);

// Syncs the folder that holds `path`, so that a file's new name there (a
// rename, a creation) survives a crash of the machine too; a folder that
// cannot be synced is left as it is.
void SyncFolderOf(const std::string& path);

// The output cannot be written; the message names it and gives the system's
// reason, which `Error` holds as an errno (0 when there is none) for a front
// end that tells failures apart by kind, and `Path` the file it names.
struct TOutputError : std::runtime_error {
    explicit TOutputError(const std::string& message, int error = 0, std::string path = {})
        : std::runtime_error(message), Error(error), Path(std::move(path))
    {
    }
    int Error = 0;
    std::string Path;
};

// A stop was asked for (or the reader of a pipe went away) while the output
// waited to be opened or written; nothing more is written.
struct TOutputStopped : std::runtime_error {
    TOutputStopped() : std::runtime_error("stopped") {}
};

// The mode, owner and group of `like`, given to the open file `fd`: the
// owner where this process may set it, else at least the group. False when
// `like` does not exist.
bool GiveAttributesOf(const std::string& like, int fd);

// GiveAttributesOf, and the ACL of `like` where it has one.
bool GiveAccessOf(const std::string& like, int fd);

// `path` names standard output, an open descriptor, or an existing file
// that is not a regular one: what TOutput writes in place, with no file
// renamed into place.
bool IsStreamPath(const std::string& path);

// Holds the lock that makes the renames of one commit in a folder one step
// for every kestrova-run: two studies writing the same FILE leave it with
// its own descriptor. The lock is on the folder; where its file system has
// no locks, the renames go on without it.
class TCommitLock {
public:
    // Waits for the lock on the folder of `path`; a stop ends the wait.
    TCommitLock(const std::string& path, const std::atomic<bool>& stop);
    ~TCommitLock();
    TCommitLock(const TCommitLock&) = delete;
    TCommitLock& operator=(const TCommitLock&) = delete;

    // False when a stop ended the wait.
    bool Held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

class TOutput {
public:
    // `stop`, when given, ends a wait for a FIFO's reader or a full pipe.
    // Throws TOutputError, or TOutputStopped.
    explicit TOutput(const std::string& path, const std::atomic<bool>* stop = nullptr);
    // Without Rename, removes the temporary file.
    ~TOutput();
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    // A file renamed into place at the end; false for standard output, an
    // open descriptor, a device or a FIFO.
    bool IsFile() const { return !temporary_.empty(); }

    // The path as given, "" for standard output.
    const std::string& Path() const { return path_; }

    // The bytes written so far.
    std::uint64_t Written() const { return written_; }

    // Throws TOutputError, or TOutputStopped once a stop was asked for.
    void Write(const std::string& text);

    // Flushes everything and, for a file, gives it its final attributes and
    // syncs it, so that only Rename is left. Throws TOutputError.
    void Prepare();

    // Gives a prepared file its name. Throws TOutputError.
    void Rename();

    // Gives a prepared file its name, the file it replaces kept under the
    // temporary name (where the file system can swap two names), so that
    // Restore can undo it until Settle. Throws TOutputError.
    void RenameKeepingOld();
    // Puts back what RenameKeepingOld replaced; a new file is removed.
    void Restore();
    // Removes what RenameKeepingOld replaced.
    void Settle();

    // The file renamed over: the path with symbolic links followed.
    const std::string& Target() const { return target_; }

    // Prepare, then Rename.
    void Commit();

private:
    void OpenFile();
    void OpenFifo();
    void Flush();
    void Discard();
    [[noreturn]] void Fail(int error) const;

    std::string path_;      // as given; empty for standard output
    std::string target_;    // path_ with symbolic links followed: the file replaced
    std::string temporary_; // the file written, when renamed at the end
    const std::atomic<bool>* stop_;
    int fd_ = -1;
    bool ownFd_ = false;     // opened here, so closed here
    bool stream_ = false;    // written through at each Write, waiting as a stop allows
    bool replacing_ = false; // target_ exists and keeps its mode, owner and attributes
    bool renamed_ = false;   // RenameKeepingOld gave the file its name
    bool swapped_ = false;   // ... and the file it replaced is under temporary_
    std::string buffer_;
    std::uint64_t written_ = 0;
};
