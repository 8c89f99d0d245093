#include "cli/output.h"

#include "cli/printable_text.h"
#include "text/system_reason.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Rows reach the system in large pieces.
constexpr std::size_t kBufferSize = 1 << 16;

// As the kernel limits a chain of symbolic links.
constexpr int kMostLinks = 40;

// The permissions a new file gets under the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The folder part of `path` with its final slash, or "" for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// "dir/.name.XXXXXX" beside `path`, for mkstemp.
std::string TemporaryPattern(const std::string& path)
{
    const std::string folder = FolderOf(path);
    return folder + "." + path.substr(folder.size()) + ".XXXXXX";
}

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

// Makes the rename itself durable: the folder's entry, not only the file's data.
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

} // namespace

TOutput::TOutput(const std::string& path) : path_(path)
{
    if (path_.empty()) {
        file_ = stdout;
        std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
        return;
    }
    target_ = FollowLinks(path_);
    if (target_.empty())
        Fail(errno);
    struct stat existing;
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    int fd = -1;
    if (exists && !S_ISREG(existing.st_mode)) {
        fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else if (exists) {
        // Opening for writing asks the kernel whether we may, as root too
        // (a read-only file system, an immutable file); it truncates nothing.
        const int probe = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            Fail(errno);
        close(probe);
        replacing_ = true;
        mode_ = existing.st_mode & 07777;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
        fd = OpenTemporary();
    } else {
        mode_ = NewFileMode();
        fd = OpenTemporary();
    }
    if (fd < 0)
        Fail(errno);
    file_ = fdopen(fd, "w");
    if (file_ == nullptr) {
        const int error = errno;
        close(fd);
        Discard();
        Fail(error);
    }
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

// mkstemp gives 0600: nobody else reads the data while it is being written.
int TOutput::OpenTemporary()
{
    const std::string name = TemporaryPattern(target_);
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        temporary_ = pattern.data();
    return fd;
}

void TOutput::SetFinalAttributes()
{
    const int fd = fileno(file_);
    // The owner where this process may set it (root), else at least the
    // group; otherwise the file is the replacing user's, as any new file.
    // Before the mode, since a change of owner clears set-user-ID bits.
    if (replacing_ && fchown(fd, owner_, group_) != 0)
        static_cast<void>(fchown(fd, static_cast<uid_t>(-1), group_));
    if (fchmod(fd, mode_) != 0)
        Fail(errno);
}

void TOutput::Discard()
{
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    temporary_.clear();
}

TOutput::~TOutput()
{
    // Standard output keeps the complete rows written so far.
    if (file_ == stdout)
        std::fflush(file_);
    else if (file_ != nullptr)
        std::fclose(file_);
    Discard();
}

void TOutput::Write(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        Fail(errno);
}

void TOutput::Commit()
{
    if (std::fflush(file_) != 0)
        Fail(errno);
    if (file_ == stdout)
        return;
    if (!temporary_.empty()) {
        SetFinalAttributes();
        // On disk before it takes the name, so the name never shows a part.
        if (fsync(fileno(file_)) != 0)
            Fail(errno);
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0)
        Fail(errno);
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            Discard();
            Fail(error);
        }
        temporary_.clear();
        SyncFolderOf(target_);
    }
}

void TOutput::Fail(int error) const
{
    const std::string target = path_.empty() ? "стандартный вывод" : "'" + PrintableText(path_) + "'";
    throw TOutputError("не удалось записать " + target + ": " + SystemReason(error));
}
