#include "study/output.h"

#include "study/crc32.h"
#include "study/new_file_mode.h"
#include "study/printable_text.h"
#include "text/system_reason.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdio.h>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A file's rows reach the system in large pieces.
constexpr std::size_t kBufferSize = 1 << 16;

// As the kernel limits a chain of symbolic links.
constexpr int kMostLinks = 40;

// How often a wait for a FIFO's reader or a full pipe looks at the stop flag.
constexpr int kWaitMs = 20;

// A pipe takes this much at once without blocking once poll says it may be written.
constexpr std::size_t kPipeChunk = PIPE_BUF;

const std::string kTemporaryPrefix = ".kestrova-";

// `path` with every symbolic link of its last part followed, to a file that
// may not exist yet; "" with errno set on failure.
std::string FollowLinks(std::string path)
{
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == kMostLinks) {
            errno = ELOOP;
            return "";
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
        const ssize_t size = readlink(path.c_str(), target.data(), target.size());
        if (size < 0)
            return "";
        const std::string link(target.data(), static_cast<std::size_t>(size));
        path = link.front() == '/' ? link : FolderOf(path) + link;
    }
}

// The descriptor N when `path` is "N" in a descriptor folder of this
// process (/proc/PID/fd, /proc/PID/task/TID/fd, however spelled: /dev/fd,
// /proc/self/fd, /proc/thread-self/fd), else -1.
int DescriptorNamed(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string digits = path.substr(folder.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (real == nullptr)
        return -1;
    const std::string resolved = real;
    std::free(real);
    const std::string own = "/proc/" + std::to_string(getpid());
    const std::string task = own + "/task/";
    const std::string fd = "/fd";
    const bool ownFolder = resolved == own + fd;
    const std::string taskId = resolved.size() > task.size() + fd.size() && resolved.rfind(task, 0) == 0 &&
                                       resolved.compare(resolved.size() - fd.size(), fd.size(), fd) == 0
                                   ? resolved.substr(task.size(), resolved.size() - task.size() - fd.size())
                                   : "";
    const bool taskFolder =
        !taskId.empty() && std::all_of(taskId.begin(), taskId.end(), [](char c) { return c >= '0' && c <= '9'; });
    return ownFolder || taskFolder ? std::atoi(digits.c_str()) : -1;
}

// The descriptor of this process that `path` names, or -1: the path, or a
// symbolic link it leads through ("/dev/stdout", "//dev/./stderr", a link
// of one's own to either), is an entry of a descriptor folder.
int OpenDescriptorOf(std::string path)
{
    for (int links = 0; links <= kMostLinks; ++links) {
        const int fd = DescriptorNamed(path);
        if (fd >= 0)
            return fd;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return -1;
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + PATH_MAX);
        const ssize_t size = readlink(path.c_str(), target.data(), target.size());
        if (size <= 0)
            return -1;
        const std::string link(target.data(), static_cast<std::size_t>(size));
        path = link.front() == '/' ? link : FolderOf(path) + link;
    }
    return -1;
}

// Writes all of `size` bytes at `data` to `fd`. With `stop`, waits for room
// in pieces a pipe takes whole, so that a stop ends a wait on a reader that
// does not read. False with errno set on failure, or with errno 0 on a stop.
bool WriteAll(int fd, const char* data, std::size_t size, const std::atomic<bool>* stop, bool pieces)
{
    while (size > 0) {
        if (stop != nullptr) {
            if (stop->load()) {
                errno = 0;
                return false;
            }
            pollfd ready{fd, POLLOUT, 0};
            const int polled = poll(&ready, 1, kWaitMs);
            if (polled == 0 || (polled < 0 && errno == EINTR))
                continue;
        }
        const std::size_t piece = pieces ? std::min(size, kPipeChunk) : size;
        const ssize_t written = write(fd, data, piece);
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written < 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Removes the temporary files of the target whose temporary files begin
// with `stem` (a path) that no writer holds any more: a writer that was
// killed leaves its file unlocked. Only this user's regular files.
void RemoveStaleTemporaries(const std::string& stem)
{
    const std::string folder = FolderOf(stem);
    const std::string stemName = stem.substr(folder.size());
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != stemName.size() + 6 || name.compare(0, stemName.size(), stemName) != 0)
            continue;
        const std::string path = folder + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

// Copies every extended attribute of `from` (its ACL among them) to the
// open file `fd`; those the file system or this process cannot set (a
// security label, say) are left out.
void CopyExtendedAttributes(const std::string& from, int fd)
{
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0)
        return;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t length = getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0)
            continue;
        std::vector<char> value(static_cast<std::size_t>(length) + 1);
        const ssize_t got = getxattr(from.c_str(), name, value.data(), value.size());
        if (got >= 0)
            static_cast<void>(fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0));
    }
}


const char* const kAccessAcl = "system.posix_acl_access";
const char* const kDefaultAcl = "system.posix_acl_default";

// The extended attribute `name` of `path`; nullopt when it has none.
std::optional<std::string> Attribute(const std::string& path, const char* name)
{
    for (;;) {
        const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// The access ACL the kernel gives a file made with mode 0666 in a folder
// whose default ACL is `acl` (a header of 4 bytes, then entries of a 2-byte
// tag, 2-byte permissions, 4-byte id): the owner, the mask (or the owning
// group without one) and the others lose the execute bit; the umask plays
// no part.
std::string InheritedAccessAcl(std::string acl)
{
    constexpr std::uint16_t kUserObject = 0x01, kGroupObject = 0x04, kMask = 0x10, kOther = 0x20;
    constexpr std::size_t kHeader = 4, kEntry = 8;
    const auto tagAt = [&acl](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) |
                                          static_cast<unsigned char>(acl[at + 1]) << 8);
    };
    bool masked = false;
    for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry)
        masked = masked || tagAt(at) == kMask;
    for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
        const std::uint16_t tag = tagAt(at);
        if (tag == kUserObject || tag == kOther || tag == kMask || (tag == kGroupObject && !masked))
            acl[at + 2] = static_cast<char>(acl[at + 2] & 06);
    }
    return acl;
}

// Gives the open new file `fd` what a file made by open(2) with mode 0666
// at `path` gets: its folder's default ACL where it has one, else the
// permissions the process's umask leaves.
bool GiveNewFileAccess(const std::string& path, int fd)
{
    const std::string folder = FolderOf(path);
    if (const std::optional<std::string> inherited = Attribute(folder.empty() ? "." : folder, kDefaultAcl)) {
        const std::string acl = InheritedAccessAcl(*inherited);
        if (fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0)
            return true;
    }
    return fchmod(fd, NewFileMode()) == 0;
}

} // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string TemporaryStem(const std::string& path)
{
    const std::string name = path.substr(FolderOf(path).size());
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(Crc32(name.data(), name.size())));
    return kTemporaryPrefix + hash + ".";
}

bool NameTooLong(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return true;
    const std::string folder = FolderOf(path);
    const long most = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t name = path.size() - folder.size();
    return most > 0 && name > static_cast<std::size_t>(most);
}

void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The file is complete under its name whatever this gives; some file
    // systems cannot sync a folder at all.
    static_cast<void>(fsync(fd));
    close(fd);
}

bool IsStreamPath(const std::string& path)
{
    if (path.empty() || path == "-" || OpenDescriptorOf(path) >= 0)
        return true;
    const std::string target = FollowLinks(path);
    struct stat status;
    return !target.empty() && stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool GiveAccessOf(const std::string& like, int fd)
{
    if (!GiveAttributesOf(like, fd))
        return false;
    // The ACL sets the group bits from its mask, the mask being the group bits of `like`.
    if (const std::optional<std::string> acl = Attribute(like, kAccessAcl))
        static_cast<void>(fsetxattr(fd, kAccessAcl, acl->data(), acl->size(), 0));
    return true;
}

bool GiveAttributesOf(const std::string& like, int fd)
{
    struct stat status;
    if (stat(like.c_str(), &status) != 0)
        return false;
    // Before the mode, since a change of owner clears set-user-ID bits.
    if (fchown(fd, status.st_uid, status.st_gid) != 0)
        static_cast<void>(fchown(fd, static_cast<uid_t>(-1), status.st_gid));
    static_cast<void>(fchmod(fd, status.st_mode & 07777));
    return true;
}

TOutput::TOutput(const std::string& path, const std::atomic<bool>* stop)
    : path_(path == "-" ? "" : path), stop_(stop)
{
    const int open = path_.empty() ? STDOUT_FILENO : OpenDescriptorOf(path_);
    if (open >= 0) {
        const int flags = fcntl(open, F_GETFL);
        if (flags < 0)
            Fail(errno);
        if ((flags & O_ACCMODE) == O_RDONLY)
            Fail(EBADF);
        fd_ = open;
        stream_ = true;
        return;
    }
    OpenFile();
}

void TOutput::OpenFile()
{
    target_ = FollowLinks(path_);
    if (target_.empty())
        Fail(errno);
    struct stat existing;
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists && S_ISFIFO(existing.st_mode)) {
        OpenFifo();
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            Fail(errno);
        ownFd_ = true;
        stream_ = true;
        return;
    }
    if (exists) {
        // Opening for writing asks the kernel whether we may, as root too
        // (a read-only file system, an immutable file); it truncates nothing.
        const int probe = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            Fail(errno);
        close(probe);
        replacing_ = true;
    } else if (NameTooLong(target_)) {
        Fail(ENAMETOOLONG);
    }
    const std::string stem = FolderOf(target_) + TemporaryStem(target_);
    RemoveStaleTemporaries(stem);
    // mkstemp gives 0600: nobody else reads the data while it is written.
    // The lock tells a live writer's file from a stale one; a file another
    // writer's clean-up removed before it was locked is made again.
    // A file system without locks ends the start: another writer's
    // clean-up could not tell this file from a stale one.
    for (;;) {
        std::string pattern = stem + "XXXXXX";
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            Fail(errno);
        int locked;
        do
            locked = flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        const int error = errno;
        struct stat made;
        if (locked == 0 && fstat(fd, &made) == 0 && made.st_nlink > 0) {
            fd_ = fd;
            temporary_ = pattern;
            break;
        }
        if (locked != 0 && error != EWOULDBLOCK) {
            unlink(pattern.c_str());
            close(fd);
            Fail(error);
        }
        close(fd);
        if (stop_ != nullptr && stop_->load())
            throw TOutputStopped();
    }
    ownFd_ = true;
    if (replacing_)
        GiveAccessOf(target_, fd_);
}

void TOutput::OpenFifo()
{
    stream_ = true;
    ownFd_ = true;
    if (stop_ == nullptr) {
        do
            fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            Fail(errno);
        return;
    }
    // Without a reader an open for writing would block where a signal
    // cannot end it; this one tries again until a reader comes or a stop.
    for (;;) {
        fd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0)
            break;
        if (errno != ENXIO && errno != EINTR)
            Fail(errno);
        if (stop_->load())
            throw TOutputStopped();
        poll(nullptr, 0, kWaitMs);
    }
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0)
        fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

void TOutput::Discard()
{
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

TOutput::~TOutput()
{
    if (ownFd_ && fd_ >= 0)
        close(fd_);
    Discard();
}

void TOutput::Flush()
{
    if (buffer_.empty())
        return;
    struct stat status;
    const bool pipe = stream_ && fstat(fd_, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
    const bool done = WriteAll(fd_, buffer_.data(), buffer_.size(), stream_ ? stop_ : nullptr, pipe);
    const int error = errno;
    buffer_.clear();
    if (done)
        return;
    // A closed pipe raises SIGPIPE, which asks for a stop where it is caught.
    if (error == 0 || (error == EPIPE && stop_ != nullptr && stop_->load()))
        throw TOutputStopped();
    Fail(error);
}

void TOutput::Write(const std::string& text)
{
    if (stop_ != nullptr && stop_->load())
        throw TOutputStopped();
    buffer_ += text;
    written_ += text.size();
    // A stream gets each piece (a whole run) at once.
    if (stream_ || buffer_.size() >= kBufferSize)
        Flush();
}

void TOutput::Prepare()
{
    Flush();
    if (temporary_.empty())
        return;
    if (replacing_) {
        CopyExtendedAttributes(target_, fd_);
        // Setting an ACL sets the group bits from its mask; the mode is the old file's.
        GiveAttributesOf(target_, fd_);
    } else if (!GiveNewFileAccess(target_, fd_)) {
        Fail(errno);
    }
    // On disk before it takes the name, so the name never shows a part.
    if (fsync(fd_) != 0)
        Fail(errno);
}

void TOutput::Rename()
{
    if (temporary_.empty())
        return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        Fail(error);
    }
    temporary_.clear();
    SyncFolderOf(target_);
}

void TOutput::RenameKeepingOld()
{
    if (temporary_.empty())
        return;
    // Swapped, the old file stays whole under the temporary name.
    if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        swapped_ = true;
        renamed_ = true;
        SyncFolderOf(target_);
        return;
    }
    // No file to swap with, or a file system that cannot swap.
    Rename();
    renamed_ = true;
}

void TOutput::Restore()
{
    if (!renamed_)
        return;
    renamed_ = false;
    if (swapped_ &&
        renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        swapped_ = false;
        Discard();
    } else if (!swapped_) {
        unlink(target_.c_str());
    }
    SyncFolderOf(target_);
}

void TOutput::Settle()
{
    if (swapped_)
        Discard();
    swapped_ = false;
    renamed_ = false;
}

TCommitLock::TCommitLock(const std::string& path, const std::atomic<bool>& stop)
{
    const std::string folder = FolderOf(path);
    fd_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (;;) {
        if (stop.load())
            return;
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR))
            break;
        poll(nullptr, 0, kWaitMs);
    }
    held_ = true;
}

TCommitLock::~TCommitLock()
{
    if (fd_ >= 0)
        close(fd_);
}

void TOutput::Commit()
{
    Prepare();
    Rename();
}

void TOutput::Fail(int error) const
{
    const std::string target = path_.empty() ? "стандартный вывод" : "'" + PrintableText(path_) + "'";
    throw TOutputError("не удалось записать " + target + ": " + SystemReason(error), error, path_);
}
