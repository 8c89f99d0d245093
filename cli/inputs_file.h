#pragma once

// Runs given one by one: a CSV file of inputs (any tool's design of runs),
// and a choice of run numbers.

#include "jobs/run_list.h"
#include "orbit/types.h"

#include <cstddef>
#include <string>
#include <vector>

struct TInputsFile {
    std::vector<TOrbitInputs> Runs;
    std::string Hash; // of the file's bytes: "crc32 <hex> bytes <count>"
};

// The runs of the CSV at `path`: a header line naming its columns, then one
// line per run. The columns e, dt, phi0, dv, drift (on/off, True/False) and
// mode, any of them in any order, give a run's inputs; the others come from
// `base`. Other columns are not read. Throws TUsageError naming the line.
TInputsFile ReadInputsFile(const std::string& path, const TOrbitInputs& base);

// The runs (indices from 0) of the run numbers (from 1) in `text`, such
// as "4,8,15-20", kept as ranges; every number is at most `total`.
// Throws TUsageError.
TChosenRuns ParseRunNumbers(const std::string& text, std::size_t total);
