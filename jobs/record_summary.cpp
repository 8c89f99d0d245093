/*
 * Turns a run's record into its summary, mapping the outcome to a status on the way.
 */
#include "jobs/record_summary.h"

TRunStatus RecordStatus(TRunOutcome outcome)
{
    switch (outcome) {
    case TRunOutcome::Finished:
        return rsOk;
    case TRunOutcome::Faulted:
        return rsFault;
    case TRunOutcome::Refused:
        return rsRefused;
    case TRunOutcome::Stopped:
        // Stopped shares the return below, which also covers a value outside the enumerators.
        break;
    }
    return rsStopped;
}

TRunSummary RecordSummary(const TRunRecord& record, const std::vector<TChartPoint>* smoothed)
{
    return SummarizeRun(record.Inputs, RecordStatus(record.Outcome), record.Message, record.Points, smoothed);
}
