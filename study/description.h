#pragma once

// A study as a plain value: its runs (a grid over base inputs, or runs
// listed one by one, and the chosen of them), what each run computes, and
// where and how its output is written. kestrova-run reads one from its
// command line, the Python module from its keywords; the study library
// runs it, writes its output and descriptor, keeps and takes up its runs,
// and joins its parts.

#include "jobs/run_list.h"
#include "jobs/seeded_draws.h"
#include "jobs/sweep.h"
#include "text/sigma_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A field that changes what is written belongs in the study's identity too
// (study/sweep_identity.cpp), so that kept runs are never taken up by another study.
struct TStudyDescription {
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

// The runs `study` describes: the grid or the listed inputs, and the chosen
// of them; a Monte Carlo's runs as drawn.
TRunList StudyRunList(const TStudyDescription& study);

// The inputs of run `index` (from 0) of the Monte Carlo `study` asks for.
TDrawnInputs MonteCarloDraw(const TStudyDescription& study, std::size_t index);
