#pragma once

// Helpers the text tests share: run inputs in one call, and reading back
// what the CSV writers wrote.

#include "orbit/types.h"
#include "text/run_summary.h"
#include "tests/support/core_test_support.h"

#include <cstddef>
#include <string>
#include <vector>

// The inputs of a run, field by field.
TOrbitInputs InputsOf(double e, double dt, double phi0, double dv, bool driftOn, TPlotMode mode);

using TCsvRecord = std::vector<std::string>;

// The records of `csv`: fields split at commas, a quoted field taken with
// its doubled quotes undone, every record ended by "\n". Throws
// std::runtime_error on anything else (a stray quote, a missing last "\n").
std::vector<TCsvRecord> ReadCsv(const std::string& csv);

// Whether `text` is one whole number as std::from_chars reads it (the C
// locale's form); stores it in `value`.
bool ReadNumber(const std::string& text, double& value);

// A number field as written, and the double it was written from.
struct TWrittenNumber {
    const char* Column;
    std::string Field;
    double Written;
};

// Checks that every field reads back as its double, bit for bit.
void ExpectReadBack(const std::vector<TWrittenNumber>& numbers);

// The summary header and the line of a run with only `summary`'s figures,
// numbered `index`, with the smoothed columns when `withSmoothed`.
std::string SummaryHeaderOf(bool withSmoothed);
std::string SummaryRowOf(std::size_t index, const TRunSummary& summary, bool withSmoothed);
