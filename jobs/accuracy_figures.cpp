#include "jobs/accuracy_figures.h"

#include "jobs/accuracy_record.h"
#include "jobs/study_output.h"
#include "text/russian_words.h"

#include <cmath>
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

// When `largest` is over ten times the 95th percentile, the points that
// decide it go in the note: "от физики: максимум от 3 точек: 0,25 сут, ...".
void NoteOutliers(const char* what, const std::vector<TChartPoint>& points, const std::optional<double>& largest,
                  const std::optional<double>& p95, const std::string& decimalSeparator, std::string& note)
{
    if (!largest || !p95 || !(*largest > 10.0 * *p95))
        return;
    constexpr std::size_t kMostDaysNamed = 5;
    std::vector<double> days;
    for (const TChartPoint& point : points) {
        // A NaN decides the largest too.
        if (!(std::fabs(point.Y) <= 10.0 * *p95))
            days.push_back(point.X);
    }
    std::string text = std::string(what) + ": максимум от " + PointCountAfterText(days.size()) + ":";
    for (std::size_t i = 0; i < days.size() && i < kMostDaysNamed; ++i)
        text += (i == 0 ? " " : ", ") + DayText(days[i], decimalSeparator);
    if (days.size() > kMostDaysNamed)
        text += ", …";
    AddNote(note, text);
}

void StepErrorFigures(const TRunRecord& record, const TStepErrorRecord& error, bool smoothed,
                      const std::string& decimalSeparator, TAccuracySummary& summary)
{
    summary.ErrorMax = LargestMagnitude(error.Raw);
    summary.ErrorSlope = SlopeOf(record, error.Raw);
    const TRobustFigures raw = RobustMagnitudes(error.Raw, error.RawMarked);
    summary.ErrorMedian = raw.Median;
    summary.ErrorP95 = raw.P95;
    NoteOutliers("погрешность шага", error.Raw, summary.ErrorMax, summary.ErrorP95, decimalSeparator, summary.Note);
    if (smoothed && error.Smoothed) {
        summary.SmoothedErrorMax = LargestMagnitude(*error.Smoothed);
        summary.SmoothedErrorSlope = SlopeOf(record, *error.Smoothed);
        const TRobustFigures robust = RobustMagnitudes(*error.Smoothed, error.SmoothedMarked);
        summary.SmoothedErrorMedian = robust.Median;
        summary.SmoothedErrorP95 = robust.P95;
        NoteOutliers("сглаж. погрешность шага", *error.Smoothed, summary.SmoothedErrorMax, summary.SmoothedErrorP95,
                     decimalSeparator, summary.Note);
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
    if (error.SmoothedExtrapolated && !error.SmoothedExtrapolated->empty()) {
        const std::vector<TChartPoint>& curve = *error.SmoothedExtrapolated;
        summary.ExtrapolatedChange = curve.back().Y - curve.front().Y;
        summary.ExtrapolatedSlope = SlopeOf(record, curve);
    }
}

void ReferenceFigures(const TReferenceRecord& reference, bool smoothed, const std::string& decimalSeparator,
                      TAccuracySummary& summary)
{
    summary.ReferenceMaxDeviation = LargestMagnitude(reference.Deviation);
    const TRobustFigures raw = RobustMagnitudes(reference.Deviation, reference.DeviationMarked);
    summary.ReferenceMedianDeviation = raw.Median;
    summary.ReferenceP95Deviation = raw.P95;
    NoteOutliers("от физики", reference.Deviation, summary.ReferenceMaxDeviation, summary.ReferenceP95Deviation,
                 decimalSeparator, summary.Note);
    if (smoothed && reference.SmoothedDeviation) {
        summary.SmoothedReferenceMaxDeviation = LargestMagnitude(*reference.SmoothedDeviation);
        const TRobustFigures robust = RobustMagnitudes(*reference.SmoothedDeviation, reference.SmoothedDeviationMarked);
        summary.SmoothedReferenceMedianDeviation = robust.Median;
        summary.SmoothedReferenceP95Deviation = robust.P95;
        NoteOutliers("сглаж. от физики", *reference.SmoothedDeviation, summary.SmoothedReferenceMaxDeviation,
                     summary.SmoothedReferenceP95Deviation, decimalSeparator, summary.Note);
    }
    summary.ReferenceUnpaired = reference.Unpaired;
    summary.ReferenceMeanAxisOffset = reference.MeanAxisOffset;
    summary.ReferenceAxisSlope = reference.AxisSlope;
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

TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed, const std::string& decimalSeparator)
{
    TAccuracySummary summary;
    if (!record.Accuracy)
        return summary;
    if (record.Accuracy->StepError)
        StepErrorFigures(record, *record.Accuracy->StepError, smoothed, decimalSeparator, summary);
    if (record.Accuracy->Reference)
        ReferenceFigures(*record.Accuracy->Reference, smoothed, decimalSeparator, summary);
    return summary;
}
