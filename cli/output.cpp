#include "cli/output.h"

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

// The permissions a new file gets under the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// "dir/.name.XXXXXX" beside `path`, for mkstemp.
std::string TemporaryPattern(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

} // namespace

TOutput::TOutput(const std::string& path) : path_(path)
{
    if (path_.empty()) {
        file_ = stdout;
        std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
        return;
    }
    struct stat existing;
    const bool special = stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
    const int fd = special ? open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : OpenTemporary();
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

int TOutput::OpenTemporary()
{
    const std::string name = TemporaryPattern(path_);
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fd;
    temporary_ = pattern.data();
    // mkstemp gives 0600; the finished file gets what a new file would.
    if (fchmod(fd, NewFileMode()) != 0) {
        const int error = errno;
        close(fd);
        Discard();
        errno = error;
        return -1;
    }
    return fd;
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
    // On disk before it takes the name, so the name never shows a part.
    if (!temporary_.empty() && fsync(fileno(file_)) != 0)
        Fail(errno);
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0)
        Fail(errno);
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            const int error = errno;
            Discard();
            Fail(error);
        }
        temporary_.clear();
    }
}

void TOutput::Fail(int error) const
{
    const std::string target = path_.empty() ? "стандартный вывод" : "'" + path_ + "'";
    throw TOutputError("не удалось записать " + target + ": " + SystemReason(error));
}
