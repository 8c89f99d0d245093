#include "cli/stop_signals.h"

#include <csignal>
#include <signal.h>

namespace {

std::atomic<bool> stopRequested{false};
// A lock-free atomic store is safe in a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to this flag");

extern "C" void RequestStop(int) { stopRequested.store(true); }

} // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // A write under way goes on: the runs see the flag, not the write.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopRequested() { return stopRequested; }
