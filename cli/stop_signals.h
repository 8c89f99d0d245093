#pragma once

// Ctrl+C (SIGINT) and SIGTERM ask the runs to stop instead of ending the
// process, so that no partial output is left behind.

#include <atomic>

// Installs the handlers; call once, before the runs start.
void CatchStopSignals();

// Set once either signal has arrived.
const std::atomic<bool>& StopRequested();
