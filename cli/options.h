#pragma once

// The command line of kestrova-run: what to run, how to write it, where.

#include "jobs/run_list.h"
#include "jobs/seeded_draws.h"
#include "jobs/sweep.h"
#include "text/sigma_text.h"

#include <cstdint>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A field that changes what is written belongs in the study's identity too
// (cli/sweep_identity.cpp), so that kept runs are never taken up by another study.
struct TCliOptions {
    TSweep Sweep;        // the inputs, and the axes of --sweep
    bool Swept = false;  // --sweep or --inputs given: curves are numbered run1, run2, ...
    std::optional<std::vector<TOrbitInputs>> Listed; // --inputs: the runs one by one, instead of the grid
    std::string ListedHash; // of the --inputs file's content
    std::optional<TChosenRuns> Chosen; // --runs: only these runs
    bool Smooth = false; // the smoothed curve too
    bool Summary = false;
    bool StepError = false; // --error: the step-halving estimate's curves
    bool ErrorCheck = false; // --error-check: the estimate's self-check too (StepError with it)
    bool Reference = false; // --reference: the physical reference's curves
    bool Located = false;      // --located: the half-sums of apsides located between steps
    bool Extrapolated = false; // --extrapolated: the curves extrapolated to a vanishing step (StepError with it)
    std::string Output;  // empty: standard output
    bool Resume = false; // keep the runs beside Output and take up those kept
    unsigned Jobs = 1;
    std::size_t Part = 1; // --part Part/Parts
    std::size_t Parts = 1;
    bool Sensitivity = false; // --sensitivity: the derivatives of every curve
    std::optional<TInputSigmas> Sigmas; // --sigma: the linear band, or the Monte Carlo's spread
    std::optional<std::size_t> MonteCarlo; // --monte-carlo N: N runs drawn around the inputs by Sigmas
    std::uint64_t Seed = 0;                // --seed S of the draws
    bool Band = false; // --band: the Monte Carlo's per-point percentiles instead of its runs' rows
};

enum class TCliAction {
    Run,
    ShowHelp,
    ShowVersion,
};

struct TCommandLine {
    TCliAction Action = TCliAction::Run;
    TCliOptions Options;
    std::string HelpText; // for ShowHelp
};

// A bad command line; the message names the option or value, in Russian.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name; throws TUsageError.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The runs `options` describe: the grid or the listed inputs, and the chosen of them.
TRunList StudyRunList(const TCliOptions& options);

// The inputs of run `index` (from 0) of the Monte Carlo `options` ask for.
TDrawnInputs MonteCarloDraw(const TCliOptions& options, std::size_t index);

// `text` read as the options' numbers are, a point as decimal separator;
// throws TUsageError naming `optionName`.
double OptionNumber(const char* optionName, const std::string& text);
