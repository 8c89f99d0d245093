#pragma once

// The signals that end a run from outside (Ctrl+C, kill, a closed terminal
// or ssh session, a batch system's time or file-size limit) ask the runs to
// stop instead of ending the process at once, so that no partial output is
// left behind; the process then ends by that same signal, as its caller
// (a shell loop, a scheduler) expects. SIGPIPE too: a reader that went away
// (standard output or error piped to head, say) stops the study, which
// removes its temporary files before it ends by SIGPIPE.

#include <atomic>

// Installs the handlers; call once, before the runs start.
void CatchStopSignals();

// Set once any of the signals has arrived.
const std::atomic<bool>& StopRequested();

// The first of the signals that arrived, 0 if none.
int StopSignal();

// Ends the process by `signal` with its default action; returns (128 + signal,
// the shell's status for it) only if that did not end it.
int EndBySignal(int signal);
