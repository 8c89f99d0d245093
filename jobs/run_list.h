#pragma once

// The runs of a study: a sweep's grid, or inputs listed one by one (any
// design made elsewhere), and of those, all or only chosen ones. Runs keep
// their index in the whole list, so a chosen run is numbered as it would be
// among all of them; the positions 0 to RunListSize - 1 count the runs that
// are made, and parts of a study are shares of those positions.

#include "jobs/sweep.h"
#include "orbit/types.h"

#include <cstddef>
#include <optional>
#include <vector>

// Indices First to Last - 1 of the whole list.
struct TIndexRange {
    std::size_t First = 0;
    std::size_t Last = 0;
};

// Runs chosen by index, kept as ranges, so that a choice of a billion runs
// costs no more than its text: ascending, neither overlapping nor touching.
struct TChosenRuns {
    std::vector<TIndexRange> Ranges;
    std::vector<std::size_t> Before; // the runs chosen in the ranges before each
};

// The runs of `ranges`, in any order and overlapping as they may, as one choice.
TChosenRuns ChooseRuns(std::vector<TIndexRange> ranges);

// The number of runs chosen.
std::size_t ChosenCount(const TChosenRuns& chosen);

struct TRunList {
    TSweep Grid;                                     // the runs, unless Listed is given
    std::optional<std::vector<TOrbitInputs>> Listed; // the runs one by one, instead of Grid
    std::optional<TChosenRuns> Chosen;               // only these of them
};

// The number of runs in the whole list, chosen or not; nullopt when a grid's
// count does not fit in a std::size_t.
std::optional<std::size_t> RunListTotal(const TRunList& list);

// The number of runs made: the chosen ones, or the whole list.
std::size_t RunListSize(const TRunList& list);

// The index in the whole list of the run at `position` (below RunListSize).
std::size_t RunListIndex(const TRunList& list, std::size_t position);

// The inputs of the run at `position`.
TOrbitInputs RunListInputs(const TRunList& list, std::size_t position);
