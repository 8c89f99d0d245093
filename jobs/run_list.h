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

struct TRunList {
    TSweep Grid;                                     // the runs, unless Listed is given
    std::optional<std::vector<TOrbitInputs>> Listed; // the runs one by one, instead of Grid
    std::optional<std::vector<std::size_t>> Chosen;  // only these indices, ascending, each once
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
