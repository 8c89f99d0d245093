#pragma once

// A study from the command line: the runs of the options on the pool, their
// text in sweep order to the output, failures and progress on standard error.

#include "cli/options.h"

#include <atomic>
#include <string>
#include <vector>

// The exit statuses of kestrova-run.
enum TExitStatus {
    esSuccess = 0,       // every run reached its end; also --help and --version
    esRunFailed = 1,     // some run faulted or was refused; the others are written
    esUsage = 2,         // a bad command line; nothing written
    esOutputFailed = 3,  // the output could not be written; no file left
    esInterrupted = 130, // stopped by a signal; no file left. The process then ends by that signal
};

// Runs the study `options` describe until done or until `stop` is set. An
// output file gets its description beside it, naming `commandLine`.
TExitStatus RunStudy(const TCliOptions& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop);
