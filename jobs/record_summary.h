#pragma once

// The summary figures of a run's record, as the command line and the
// window's series both give them.

#include "jobs/run_record.h"
#include "text/run_summary.h"

#include <vector>

// The status a summary gives a run that ended with `outcome`.
TRunStatus RecordStatus(TRunOutcome outcome);

// SummarizeRun of `record`'s inputs, outcome, message and points, with the
// figures of `smoothed` when given.
TRunSummary RecordSummary(const TRunRecord& record, const std::vector<TChartPoint>* smoothed);
