#include "study/stop_signals.h"

#include <csignal>
#include <signal.h>

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGPIPE};

std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
// Lock-free atomics are safe in a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to this flag");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores to this number");

extern "C" void RequestStop(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    stopRequested.store(true);
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // A write under way goes on: the runs see the flag, not the write.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        // A SIGPIPE the caller ignores stays ignored: a closed pipe is then a write error.
        struct sigaction old = {};
        if (signal == SIGPIPE && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

const std::atomic<bool>& StopRequested() { return stopRequested; }

int StopSignal() { return stopSignal.load(); }

int EndBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    return 128 + signal;
}
