#include "jobs/accuracy_figures.h"

#include "jobs/accuracy_record.h"
#include "jobs/study_output.h"
#include "text/russian_words.h"

#include <string>
#include <vector>

namespace {

std::optional<double> SlopeOf(const TRunRecord& record, const std::vector<TChartPoint>& curve)
{
    return SummarizeRun(record.Inputs, TRunOutcome::Finished, "", curve).SlopeMetresPerDay;
}

void AddNote(std::string& note, const std::string& part)
{
    if (!note.empty())
        note += "; ";
    note += part;
}

void StepErrorFigures(const TRunRecord& record, const TStepErrorRecord& error, bool smoothed,
                      TAccuracySummary& summary)
{
    summary.ErrorMax = LargestMagnitude(error.Raw);
    summary.ErrorSlope = SlopeOf(record, error.Raw);
    if (smoothed && error.Smoothed) {
        summary.SmoothedErrorMax = LargestMagnitude(*error.Smoothed);
        summary.SmoothedErrorSlope = SlopeOf(record, *error.Smoothed);
    }
    const bool companionFailed =
        error.CompanionOutcome == TRunOutcome::Faulted || error.CompanionOutcome == TRunOutcome::Refused;
    if (companionFailed && record.Outcome == TRunOutcome::Finished)
        AddNote(summary.Note, "прогон с половинным шагом: " + OutcomeText(error.CompanionOutcome, error.CompanionMessage));
    if (error.Unpaired > 0)
        AddNote(summary.Note, "без пары в оценке шага: " + PointCountText(error.Unpaired));
}

void ReferenceFigures(const TReferenceRecord& reference, bool smoothed, TAccuracySummary& summary)
{
    summary.ReferenceMaxDeviation = LargestMagnitude(reference.Deviation);
    if (smoothed && reference.SmoothedDeviation)
        summary.SmoothedReferenceMaxDeviation = LargestMagnitude(*reference.SmoothedDeviation);
    if (reference.Outcome != TReferenceOutcome::Finished)
        AddNote(summary.Note, "опорное решение: " + reference.Message);
    if (reference.Unpaired > 0)
        AddNote(summary.Note, "без пары в опорном решении: " + PointCountText(reference.Unpaired));
}

} // namespace

TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed)
{
    TAccuracySummary summary;
    if (!record.Accuracy)
        return summary;
    if (record.Accuracy->StepError)
        StepErrorFigures(record, *record.Accuracy->StepError, smoothed, summary);
    if (record.Accuracy->Reference)
        ReferenceFigures(*record.Accuracy->Reference, smoothed, summary);
    return summary;
}
