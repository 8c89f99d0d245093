#include "study/standard_error.h"

#include "study/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// How often a wait for room looks at the stop flag.
constexpr int kWaitMs = 20;

} // namespace

void OpenClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is `fd` itself, the lower ones being open.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void WriteStandardError(const std::string& text)
{
    const std::atomic<bool>& stop = StopRequested();
    const char* data = text.data();
    std::size_t left = text.size();
    // A stop gives up only a wait: a line that can be written is, the
    // reason for the stop among them.
    while (left > 0) {
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        const int polled = poll(&ready, 1, kWaitMs);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            if (stop.load())
                return;
            continue;
        }
        // A reader that went away is left to the write: EPIPE and SIGPIPE, as for any writer.
        if (polled < 0 || (ready.revents & POLLNVAL) != 0)
            return;
        // A pipe that poll calls writable takes this much without blocking.
        const ssize_t written = write(STDERR_FILENO, data, std::min<std::size_t>(left, PIPE_BUF));
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written < 0)
            return;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}
