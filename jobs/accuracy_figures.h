#pragma once

// The summary figures of a run's estimate and reference, and the note that
// says in words why a figure fell short.

#include "jobs/run_record.h"
#include "text/accuracy_summary.h"

// The figures of `record.Accuracy` (none without it); the smoothed ones
// only when `smoothed`.
TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed);
