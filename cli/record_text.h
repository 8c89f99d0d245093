#pragma once

// The output of one run: its rows of the curve CSV or its summary row, and
// the line that reports a failed run.

#include "cli/options.h"
#include "jobs/run_record.h"

#include <cstddef>
#include <string>

// The header line of the output the options ask for.
std::string OutputHeader(const TCliOptions& options);

// The rows of run `index` (from 0 in the whole sweep), numbered index + 1
// in a sweep: its raw and smoothed curves, or its summary row.
std::string RecordRows(std::size_t index, const TRunRecord& record, const TCliOptions& options);

// For a run that faulted or was refused, the line that says so: its
// number, inputs and message. Empty for any other run.
std::string FailureLine(std::size_t index, const TRunRecord& record);
