#pragma once

// A study from the command line: the runs of the options on the pool, their
// text in sweep order to the output, failures and progress on standard error.

#include "study/description.h"
#include "study/output.h"
#include "jobs/study_output.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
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

// What a front end other than the program's own main sees of a study.
struct TStudyHooks {
    // Each run as it is written, in order: its index in the whole list, its
    // record with what is derived from it, and its rows of the output.
    std::function<void(std::size_t index, TStudyRecord&& record, const std::string& rows)> Record;
    // The lines for the user (a failed run, fewer threads, why the study
    // failed), without the program's name; standard error, with a progress
    // display on a terminal, when not given.
    std::function<void(const std::string& line)> Tell;
    // Without an output file, nothing is written to standard output.
    bool NoStandardOutput = false;
    // After each run ends: the runs of this part done and in all, and the
    // seconds still needed when there is an estimate.
    std::function<void(std::size_t done, std::size_t total, std::optional<double> secondsLeft)> Progress;
    // Why the study failed, as its exception (TOutputError, TKeptRunsRefused,
    // TWorkersUnavailable), before RunStudy returns its status, so that a
    // front end can tell the kinds of failure apart.
    std::function<void(std::exception_ptr failure)> Failed;
};

// Runs the study `options` describe until done or until `stop` is set. An
// output file gets its description beside it, naming `commandLine`.
TExitStatus RunStudy(const TStudyDescription& options, const std::vector<std::string>& commandLine,
                     const std::atomic<bool>& stop, const TStudyHooks& hooks = {});

// What the study computes and writes for each run, as `options` ask.
TStudyOptions StudyOptionsOf(const TStudyDescription& options);

// The first line of the output `options` ask for.
std::string StudyOutputHeader(const TStudyDescription& options);

// The suffix of the curve names of run `index`: its number in a series, else nothing.
std::string CurveSuffix(const TStudyDescription& options, std::size_t index);

// Tells the user a line, without the program's name.
using TStudyTell = std::function<void(const std::string& line)>;

// The files a study writes: the output (standard output when its path is
// empty) and, for a file, its description beside it; made, or refused, at
// once. Throws TOutputError or TOutputStopped.
struct TStudyFiles {
    TStudyFiles(const TStudyDescription& options, const std::atomic<bool>* stop, const TStudyTell& tell);
    TOutput Output;
    std::optional<TOutput> Sidecar;
};

// Writes the description of `files`' output, whose rows are all written,
// naming `commandLine`, the study's `identity` and its exit `status`, then
// gives both files their names, the description first. False, leaving no
// file, when `stop` was set before. Throws TOutputError, leaving neither.
bool CommitStudyFiles(TStudyFiles& files, const TStudyDescription& options, const std::string& header,
                      const std::vector<std::string>& commandLine, const std::string& identity, int status,
                      const std::atomic<bool>& stop);
