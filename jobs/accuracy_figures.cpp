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

// How many points `marks` flags.
std::size_t MarkedCount(const std::vector<bool>& marks)
{
    std::size_t count = 0;
    for (const bool marked : marks)
        count += marked ? 1 : 0;
    return count;
}

// Where the ratio of a step-halving estimate stands in the first-order regime.
constexpr double kLeastFirstOrderRatio = 1.6;
constexpr double kMostFirstOrderRatio = 2.5;

bool OutsideFirstOrder(const std::optional<double>& ratio)
{
    return ratio && !(*ratio >= kLeastFirstOrderRatio && *ratio <= kMostFirstOrderRatio);
}

void CheckFigures(const TRunRecord& record, const TStepErrorCheck& check, bool smoothed, TAccuracySummary& summary)
{
    summary.ErrorCheckRatio = check.Ratio;
    if (smoothed)
        summary.SmoothedErrorCheckRatio = check.SmoothedRatio;
    const bool checkFailed = check.Outcome == TRunOutcome::Faulted || check.Outcome == TRunOutcome::Refused;
    if (checkFailed && record.Outcome == TRunOutcome::Finished)
        AddNote(summary.Note, "прогон с четвертью шага: " + OutcomeText(check.Outcome, check.Message));
    if (OutsideFirstOrder(summary.ErrorCheckRatio) || OutsideFirstOrder(summary.SmoothedErrorCheckRatio))
        AddNote(summary.Note, "шаг вне области первого порядка: оценка ненадёжна");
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
    const std::size_t marked = MarkedCount(error.RawMarked) + (smoothed ? MarkedCount(error.SmoothedMarked) : 0);
    if (marked > 0)
        AddNote(summary.Note, "апсиды не определены в оценке шага: " + PointCountText(marked));
    if (error.Check)
        CheckFigures(record, *error.Check, smoothed, summary);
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
    const std::size_t marked =
        MarkedCount(reference.DeviationMarked) + (smoothed ? MarkedCount(reference.SmoothedDeviationMarked) : 0);
    if (marked > 0)
        AddNote(summary.Note, "апсиды не определены в опорном решении: " + PointCountText(marked));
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
