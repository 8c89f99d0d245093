#pragma once

// A study as a plain value: its runs (a grid over base inputs, or runs
// listed one by one, and the chosen of them), what each run computes, and
// where and how its output is written. kestrova-run reads one from its
// command line, the Python module from its keywords; the study library
// runs it, writes its output and descriptor, keeps and takes up its runs,
// and joins its parts.

#include "jobs/run_list.h"
#include "jobs/sweep.h"

#include <cstddef>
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
};

// The runs `study` describes: the grid or the listed inputs, and the chosen of them.
TRunList StudyRunList(const TStudyDescription& study);
