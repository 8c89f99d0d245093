/*
 * Turns a run's accuracy record into the figures of its summary and a one-line Russian note.
 * AccuracyFigures passes one summary and one list of weighted note parts through the step-error
 * half and then the reference half; each fills its own fields and appends a part where something
 * fell short. The parts are sorted by weight only at the end, so the order of appending matters
 * only between parts of equal weight. DecidingPoints picks the outliers that a note names, and
 * SelfCheckDoubts applies the note's own ratio limits to a summary already filled in.
 */
#include "jobs/accuracy_figures.h"

#include "jobs/accuracy_record.h"
#include "jobs/study_output.h"
#include "text/russian_words.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::optional<double> SlopeOf(const TRunRecord& record, const std::vector<TChartPoint>& curve)
{
    // The curve is passed as the points of a finished run whatever the record's outcome, so an
    // error curve of a run that broke off still gets its slope.
    return SummarizeRun(record.Inputs, TRunOutcome::Finished, "", curve).SlopeMetresPerDay;
}

using TNote = std::vector<TNotePart>;

void AddNote(TNote& note, TNoteWeight weight, const std::string& part) { note.push_back({weight, part}); }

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

// An absent ratio raises no doubt. The range test is negated as a whole so that NaN, which fails
// both comparisons, counts as outside: 2.0 gives false, 2.6 and NaN give true.
bool OutsideFirstOrder(const std::optional<double>& ratio)
{
    return ratio && !(*ratio >= kLeastFirstOrderRatio && *ratio <= kMostFirstOrderRatio);
}

void CheckFigures(const TRunRecord& record, const TStepErrorCheck& check, bool smoothed, TAccuracySummary& summary,
                  TNote& note)
{
    summary.ErrorCheckRatio = check.Ratio;
    // Without smoothing this ratio stays empty, so the test below cannot raise a doubt over a
    // curve that is not reported.
    if (smoothed)
        summary.SmoothedErrorCheckRatio = check.SmoothedRatio;
    const bool checkFailed = check.Outcome == TRunOutcome::Faulted || check.Outcome == TRunOutcome::Refused;
    // The shorter run's failure is noted only beside a run that finished itself. A stopped
    // companion is not a failure and adds nothing.
    if (checkFailed && record.Outcome == TRunOutcome::Finished)
        AddNote(note, TNoteWeight::Failed, "прогон с четвертью шага: " + OutcomeText(check.Outcome, check.Message));
    if (OutsideFirstOrder(summary.ErrorCheckRatio) || OutsideFirstOrder(summary.SmoothedErrorCheckRatio))
        AddNote(note, TNoteWeight::Unreliable, "шаг вне области первого порядка: оценка ненадёжна");
}

// When `largest` is over ten times the 95th percentile, the points that
// decide it go in the note: "от физики: максимум от 3 точек: 0,25 сут, ...".
void NoteOutliers(const char* what, const std::vector<TChartPoint>& points, const std::optional<double>& largest,
                  const std::optional<double>& p95, const std::string& decimalSeparator, TNote& note)
{
    const std::vector<TChartPoint> deciding = DecidingPoints(points, largest, p95);
    if (deciding.empty())
        return;
    // The count in the text covers all deciding points, while the list of days stops here: seven
    // points give the count 7, five days and an ellipsis.
    constexpr std::size_t kMostDaysNamed = 5;
    std::vector<double> days;
    for (const TChartPoint& point : deciding)
        days.push_back(point.X);
    std::string text = std::string(what) + ": максимум от " + PointCountAfterText(days.size()) + ":";
    for (std::size_t i = 0; i < days.size() && i < kMostDaysNamed; ++i)
        text += (i == 0 ? " " : ", ") + DayText(days[i], decimalSeparator);
    if (days.size() > kMostDaysNamed)
        text += ", …";
    AddNote(note, TNoteWeight::Outliers, text);
}

// Marked points still take part in the maximum and the slope; the marks are handed only to the
// robust median and percentile. A large maximum beside a small percentile can therefore come from
// marked points alone.
void StepErrorFigures(const TRunRecord& record, const TStepErrorRecord& error, bool smoothed,
                      const std::string& decimalSeparator, TAccuracySummary& summary, TNote& note)
{
    summary.ErrorMax = LargestMagnitude(error.Raw);
    summary.ErrorSlope = SlopeOf(record, error.Raw);
    const TRobustFigures raw = RobustMagnitudes(error.Raw, error.RawMarked);
    summary.ErrorMedian = raw.Median;
    summary.ErrorP95 = raw.P95;
    NoteOutliers("погрешность шага", error.Raw, summary.ErrorMax, summary.ErrorP95, decimalSeparator, note);
    if (smoothed && error.Smoothed) {
        summary.SmoothedErrorMax = LargestMagnitude(*error.Smoothed);
        summary.SmoothedErrorSlope = SlopeOf(record, *error.Smoothed);
        const TRobustFigures robust = RobustMagnitudes(*error.Smoothed, error.SmoothedMarked);
        summary.SmoothedErrorMedian = robust.Median;
        summary.SmoothedErrorP95 = robust.P95;
        NoteOutliers("сглаж. погрешность шага", *error.Smoothed, summary.SmoothedErrorMax, summary.SmoothedErrorP95,
                     decimalSeparator, note);
    }
    const bool companionFailed =
        error.CompanionOutcome == TRunOutcome::Faulted || error.CompanionOutcome == TRunOutcome::Refused;
    if (companionFailed && record.Outcome == TRunOutcome::Finished)
        AddNote(note, TNoteWeight::Failed, "прогон с половинным шагом: " + OutcomeText(error.CompanionOutcome, error.CompanionMessage));
    if (error.Unpaired > 0)
        AddNote(note, TNoteWeight::Unpaired, "без пары в оценке шага: " + PointCountText(error.Unpaired));
    // Raw and smoothed marks are added up, the smoothed ones only when smoothed figures are
    // reported: 2 raw and 1 smoothed give 3.
    const std::size_t marked = MarkedCount(error.RawMarked) + (smoothed ? MarkedCount(error.SmoothedMarked) : 0);
    if (marked > 0)
        AddNote(note, TNoteWeight::Marked, "апсиды не определены в оценке шага: " + PointCountText(marked));
    if (error.Check)
        CheckFigures(record, *error.Check, smoothed, summary, note);
    // The emptiness test guards front() and back(). The change is the last value minus the first,
    // so a curve from 120 down to 95 gives -25.
    if (error.SmoothedExtrapolated && !error.SmoothedExtrapolated->empty()) {
        const std::vector<TChartPoint>& curve = *error.SmoothedExtrapolated;
        summary.ExtrapolatedChange = curve.back().Y - curve.front().Y;
        summary.ExtrapolatedSlope = SlopeOf(record, curve);
    }
}

// Follows the pattern of StepErrorFigures for the run's deviation from the reference. The axis
// offset and slope are copied as optionals, so they stay empty when the reference did not finish.
void ReferenceFigures(const TReferenceRecord& reference, bool smoothed, const std::string& decimalSeparator,
                      TAccuracySummary& summary, TNote& note)
{
    summary.ReferenceMaxDeviation = LargestMagnitude(reference.Deviation);
    const TRobustFigures raw = RobustMagnitudes(reference.Deviation, reference.DeviationMarked);
    summary.ReferenceMedianDeviation = raw.Median;
    summary.ReferenceP95Deviation = raw.P95;
    NoteOutliers("от физики", reference.Deviation, summary.ReferenceMaxDeviation, summary.ReferenceP95Deviation,
                 decimalSeparator, note);
    if (smoothed && reference.SmoothedDeviation) {
        summary.SmoothedReferenceMaxDeviation = LargestMagnitude(*reference.SmoothedDeviation);
        const TRobustFigures robust = RobustMagnitudes(*reference.SmoothedDeviation, reference.SmoothedDeviationMarked);
        summary.SmoothedReferenceMedianDeviation = robust.Median;
        summary.SmoothedReferenceP95Deviation = robust.P95;
        NoteOutliers("сглаж. от физики", *reference.SmoothedDeviation, summary.SmoothedReferenceMaxDeviation,
                     summary.SmoothedReferenceP95Deviation, decimalSeparator, note);
    }
    summary.ReferenceUnpaired = reference.Unpaired;
    summary.ReferenceMeanAxisOffset = reference.MeanAxisOffset;
    summary.ReferenceAxisSlope = reference.AxisSlope;
    // The run's outcome is not consulted here, unlike for the companions, because a reference
    // exists only beside a run that reached its end.
    if (reference.Outcome != TReferenceOutcome::Finished)
        AddNote(note, TNoteWeight::Failed, "опорное решение: " + reference.Message);
    if (reference.Unpaired > 0)
        AddNote(note, TNoteWeight::Unpaired, "без пары в опорном решении: " + PointCountText(reference.Unpaired));
    const std::size_t marked =
        MarkedCount(reference.DeviationMarked) + (smoothed ? MarkedCount(reference.SmoothedDeviationMarked) : 0);
    if (marked > 0)
        AddNote(note, TNoteWeight::Marked, "апсиды не определены в опорном решении: " + PointCountText(marked));
}

} // namespace

// With a 95th percentile of 2 and a largest of 30 the limit is 20: points at 25 and -30 are
// returned, one at 15 is not. A largest of exactly 20 returns none, and so does a missing figure.
// With a percentile of 0, each non-zero point is deciding once the largest is above 0.
std::vector<TChartPoint> DecidingPoints(const std::vector<TChartPoint>& points, const std::optional<double>& largest,
                                        const std::optional<double>& p95)
{
    std::vector<TChartPoint> deciding;
    if (!largest || !p95 || !(*largest > 10.0 * *p95))
        return deciding;
    for (const TChartPoint& point : points) {
        // A NaN decides the largest too.
        if (!(std::fabs(point.Y) <= 10.0 * *p95))
            deciding.push_back(point);
    }
    return deciding;
}

// Judges only the curve the caller shows, whereas the note reports a doubt over either one. No
// ratio means no doubt.
bool SelfCheckDoubts(const TAccuracySummary& summary, bool smoothed)
{
    return OutsideFirstOrder(smoothed ? summary.SmoothedErrorCheckRatio : summary.ErrorCheckRatio);
}

// The order of the enumerators is the ranking, so reordering TNoteWeight reorders the notes.
// Marked, Failed A, Failed B come out as Failed A, Failed B, Marked. The parts are taken by value
// so that their texts can be moved out after the sort.
std::vector<std::string> SeriousFirst(std::vector<TNotePart> parts)
{
    std::stable_sort(parts.begin(), parts.end(),
                     [](const TNotePart& a, const TNotePart& b) { return a.Weight < b.Weight; });
    std::vector<std::string> texts;
    for (TNotePart& part : parts)
        texts.push_back(std::move(part.Text));
    return texts;
}

TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed, const std::string& decimalSeparator)
{
    TAccuracySummary summary;
    if (!record.Accuracy)
        return summary;
    TNote note;
    // The step error goes first, so at equal weight its parts stand before the reference's.
    if (record.Accuracy->StepError)
        StepErrorFigures(record, *record.Accuracy->StepError, smoothed, decimalSeparator, summary, note);
    if (record.Accuracy->Reference)
        ReferenceFigures(*record.Accuracy->Reference, smoothed, decimalSeparator, summary, note);
    summary.NoteParts = SeriousFirst(std::move(note));
    for (const std::string& part : summary.NoteParts)
        summary.Note += (summary.Note.empty() ? "" : "; ") + part;
    return summary;
}
