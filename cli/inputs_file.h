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

// The option that sets each input on the command line, empty where none does.
struct TInputOptions {
    std::string Eccentricity;
    std::string Step;
    std::string Angle;
    std::string Dv;
    std::string Drift;
    std::string Mode;
};

// The runs of the CSV at `path`: a header line naming its columns, then one
// line per run. The columns e, dt, phi0, dv, drift (on/off, True/False) and
// mode, any of them in any order and of any case, give a run's inputs; the
// others come from `base`. Other columns are not read. A UTF-8 byte order
// mark and spaces around fields are dropped. Throws TUsageError naming the
// line, also for a header without one of those columns (a file with another
// separator, or without a header), and for a column of an input that an
// option in `given` sets too.
TInputsFile ReadInputsFile(const std::string& path, const TOrbitInputs& base, const TInputOptions& given = {});

// The runs (indices from 0) of the run numbers (from 1) in `text`, such
// as "4,8,15-20", kept as ranges; every number is at most `total`.
// Throws TUsageError.
TChosenRuns ParseRunNumbers(const std::string& text, std::size_t total);
