#pragma once

// The summary figures of a run's estimate and reference, and the note that
// says in words why a figure fell short.

#include "jobs/run_record.h"
#include "text/accuracy_summary.h"

#include <string>

// The figures of `record.Accuracy` (none without it); the smoothed ones
// only when `smoothed`. The note's numbers take `decimalSeparator`.
TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed, const std::string& decimalSeparator = ",");
