/*
 * Carries a run from its inputs to what is shown and saved of it. StudyRun computes the run with
 * its optional companions and derivative pass, StudyRecord derives the curves, figures and bands
 * from that, and the rest reads the finished TStudyRecord to make named curves, CSV summaries and
 * status texts. What was not asked for or could not be made is an empty optional, and the curve
 * builders test these rather than the options. Curve names double as lookup keys: marks and
 * stand-out points find their curve by name, so one suffix must be used throughout.
 */
#include "jobs/study_output.h"

#include "jobs/accuracy_figures.h"
#include "jobs/accuracy_record.h"
#include "jobs/accuracy_run.h"
#include "jobs/smoothed_curve.h"
#include "orbit/step_sampling.h"
#include "text/csv_fields.h"
#include "text/mode_name.h"
#include "text/point_text.h"
#include "text/russian_words.h"
#include "text/system_reason.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

// The suffix tells the runs of a series apart: SeriesCurves passes the run's number, so run 12
// gives "run12", while StandOutPoints passes an empty one and looks for plain "run".
std::string RunCurveName(const std::string& suffix) { return "run" + suffix; }

std::string SmoothedCurveName(const std::string& suffix) { return "smoothed" + suffix; }

std::string KeptCurveCsvName(std::size_t place) { return "kept" + std::to_string(place); }

std::string KeptErrorCurveName(std::size_t place) { return KeptCurveCsvName(place) + "_error"; }

std::string KeptReferenceCurveName(std::size_t place) { return KeptCurveCsvName(place) + "_reference"; }

std::string ErrorCurveName(const std::string& suffix) { return "error" + suffix; }

std::string SmoothedErrorCurveName(const std::string& suffix) { return "smoothed_error" + suffix; }

std::string ReferenceCurveName(const std::string& suffix) { return "reference" + suffix; }

std::string SmoothedReferenceCurveName(const std::string& suffix) { return "reference_smoothed" + suffix; }

std::string LocatedCurveName(const std::string& suffix) { return "located" + suffix; }

std::string SmoothedLocatedCurveName(const std::string& suffix) { return "smoothed_located" + suffix; }

std::string ExtrapolatedCurveName(const std::string& suffix) { return "extrapolated" + suffix; }

std::string SmoothedExtrapolatedCurveName(const std::string& suffix) { return "smoothed_extrapolated" + suffix; }
namespace {

// An empty name stays empty, so the run's own curves get no leading underscore; "smoothed" becomes
// "smoothed_".
std::string PrefixOf(const std::string& of) { return of.empty() ? of : of + "_"; }

} // namespace

std::string DerivativeCurveName(const std::string& of, TSensitivityInput input, const std::string& suffix)
{
    return PrefixOf(of) + "d_" + SigmaInputName(input) + suffix;
}

// For "located" and suffix "4" the pair of names is "located_sigma_low4" and
// "located_sigma_high4"; for the run's own band with no suffix, "sigma_low" and "sigma_high".
std::string SigmaLowCurveName(const std::string& of, const std::string& suffix)
{
    return PrefixOf(of) + "sigma_low" + suffix;
}

std::string SigmaHighCurveName(const std::string& of, const std::string& suffix)
{
    return PrefixOf(of) + "sigma_high" + suffix;
}

namespace {

// Sigmas alone are enough to ask for derivatives, because the sigma bands are computed from the
// tangents.
bool WantsDerivatives(const TStudyOptions& options) { return options.Sensitivity || options.Sigmas.has_value(); }

} // namespace

// Chooses by the options between a plain run, a run with derivatives, and a run with its accuracy
// companions, after which the derivatives take a second pass. A stop in either pass makes the
// result stopped. ErrorCheck by itself does not lead to the accuracy run.
TRunRecord StudyRun(const TOrbitInputs& inputs, const TStudyOptions& options, const TRunProgress& progress)
{
    const bool derivatives = WantsDerivatives(options);
    if (!options.StepError && !options.Reference)
        return derivatives ? RecordRunWithSensitivities(inputs, progress) : RecordRun(inputs, progress);
    TRunRecord record = RecordRunWithAccuracy(
        inputs, TAccuracyWanted{options.StepError, options.Reference, options.ErrorCheck}, progress);
    // The companions need the plain run; the derivative pass follows it,
    // unless the run was stopped.
    if (derivatives && record.Outcome != TRunOutcome::Stopped) {
        // The pass repeats the run from the same inputs; just its outcome, sensitivities and time
        // are used, and the points stay those of the first run.
        TRunRecord pass = RecordRunWithSensitivities(inputs, progress);
        if (pass.Outcome == TRunOutcome::Stopped)
            record.Outcome = TRunOutcome::Stopped;
        record.Sensitivities = std::move(pass.Sensitivities);
        // The time covers both passes, since the series feeds Seconds to its estimate of the time
        // left.
        record.Seconds += pass.Seconds;
    }
    return record;
}

// ErrorCheck adds a part just when StepError is on: StepError alone gives 2, both give 3,
// ErrorCheck alone gives 1. Reference and the derivatives leave the count as it is.
unsigned StudyRunParts(const TStudyOptions& options)
{
    if (!options.StepError)
        return 1;
    return options.ErrorCheck ? 3 : 2;
}

namespace {

// This and the two helpers below fill one member of TSummaryValue and leave the others at their
// defaults; an empty optional passes through, so a missing figure stays missing instead of turning
// into 0.
TSummaryValue CountValue(std::optional<std::size_t> count)
{
    TSummaryValue value;
    value.Count = count;
    return value;
}

TSummaryValue NumberValue(std::optional<double> number)
{
    TSummaryValue value;
    value.Number = number;
    return value;
}

TSummaryValue TextValue(std::string text)
{
    TSummaryValue value;
    value.Text = std::move(text);
    return value;
}

// The largest derivative by input number `input` of a curve, if it has derivatives.
std::optional<double> LargestOf(const std::optional<TCurveTangents>& tangents, int input)
{
    if (!tangents)
        return std::nullopt;
    return LargestDerivative(*tangents, static_cast<TSensitivityInput>(input));
}

void AddAccuracyCurves(const TStudyRecord& study, const std::string& suffix, std::vector<TCurve>& curves);

} // namespace

// Builds the derived parts in order of need: smoothed and located curves first, then the summary
// and accuracy figures, then tangents, and bands after them, since a band needs both a curve and
// its tangents. A part whose source is missing is left empty, and the steps that build on it are
// skipped.
TStudyRecord StudyRecord(TRunRecord record, const TStudyOptions& options)
{
    TStudyRecord study;
    study.Record = std::move(record);
    if (options.Smoothed)
        study.Smoothed = SmoothedCurve(study.Record);
    if (options.Located) {
        study.Located = LocatedCurve(study.Record);
        study.SmoothedLocated = SmoothedLocatedCurve(study.Record);
    }
    const TRunRecord& run = study.Record;
    // The extrapolation comes out of the step estimate, so asking for it without StepError gives
    // no curve.
    if (options.Extrapolated && run.Accuracy && run.Accuracy->StepError) {
        study.Extrapolated = run.Accuracy->StepError->Extrapolated;
        study.SmoothedExtrapolated = run.Accuracy->StepError->SmoothedExtrapolated;
    }
    study.Summary = SummarizeRun(run.Inputs, run.Outcome, run.Message, run.Points,
                                 study.Smoothed ? &*study.Smoothed : nullptr);
    study.Accuracy = AccuracyFigures(run, options.Smoothed);
    if (run.Sensitivities) {
        study.Tangents = RunCurveTangents(run);
        // SmoothedTangents is filled here under a smoothed curve, which is what lets the band
        // below dereference study.Smoothed without a test of its own.
        if (study.Smoothed)
            study.SmoothedTangents = SmoothedTangents(*study.Tangents);
    }
    if (options.Sigmas && study.Tangents) {
        study.Band = LinearSigmaBand(run.Points, *study.Tangents, *options.Sigmas);
        if (study.SmoothedTangents)
            study.SmoothedBand = LinearSigmaBand(*study.Smoothed, *study.SmoothedTangents, *options.Sigmas);
    }
    // Located derivatives need the derivative pass and a located curve; the half-sums are smoothed
    // in the same way as the run's own tangents.
    if (study.Tangents && study.Located) {
        study.LocatedTangents = LocatedTangents(run);
        if (study.SmoothedLocated)
            study.SmoothedLocatedTangents = SmoothedTangents(study.LocatedTangents->HalfSums);
        if (options.Sigmas) {
            study.LocatedBand = LinearSigmaBand(*study.Located, study.LocatedTangents->HalfSums, *options.Sigmas);
            if (study.SmoothedLocatedTangents)
                study.SmoothedLocatedBand =
                    LinearSigmaBand(*study.SmoothedLocated, *study.SmoothedLocatedTangents, *options.Sigmas);
        }
    }
    // The note comes last because it also takes the located tangents, if there are any.
    if (options.Sigmas && study.Tangents)
        study.SigmaNote = SigmaBandNote(run, *options.Sigmas, ",", study.LocatedTangents ? &*study.LocatedTangents : nullptr);
    return study;
}

namespace {

// The curves of `study` without their marks.
std::vector<TCurve> BareStudyCurves(const TStudyRecord& study, const std::string& suffix)
{
    const TRunRecord& record = study.Record;
    // The run's own curve is added unconditionally and first; MarkStudyCurves relies on it and
    // dereferences its pointer without a check.
    std::vector<TCurve> curves{TCurve{RunCurveName(suffix), record.Inputs, false, record.Points}};
    if (study.Smoothed)
        curves.push_back(TCurve{SmoothedCurveName(suffix), record.Inputs, true, *study.Smoothed});
    if (study.Located)
        curves.push_back(TCurve{LocatedCurveName(suffix), record.Inputs, false, *study.Located});
    if (study.SmoothedLocated)
        curves.push_back(TCurve{SmoothedLocatedCurveName(suffix), record.Inputs, true, *study.SmoothedLocated});
    AddAccuracyCurves(study, suffix, curves);
    const auto addDerivatives = [&](const std::string& of, const TCurveTangents* tangents, bool smoothed) {
        if (!tangents)
            return;
        for (int input = 0; input < kSensitivityInputs; ++input) {
            const auto which = static_cast<TSensitivityInput>(input);
            curves.push_back(TCurve{DerivativeCurveName(of, which, suffix), record.Inputs, smoothed,
                                    DerivativeCurve(*tangents, which)});
        }
    };
    // Takes the optional by reference: the pointer leads into `study` itself, and with a copy it
    // would dangle on return.
    const auto pointer = [](const auto& optional) { return optional ? &*optional : nullptr; };
    const TLocatedCurveTangents* located = pointer(study.LocatedTangents);
    addDerivatives("", pointer(study.Tangents), false);
    addDerivatives("smoothed", pointer(study.SmoothedTangents), true);
    addDerivatives("located", located ? &located->HalfSums : nullptr, false);
    addDerivatives("smoothed_located", pointer(study.SmoothedLocatedTangents), true);
    addDerivatives("located_time", located ? &located->Times : nullptr, false);
    const auto addBand = [&](const std::string& of, const std::optional<TSigmaBand>& band, bool smoothed) {
        if (!band)
            return;
        curves.push_back(TCurve{SigmaLowCurveName(of, suffix), record.Inputs, smoothed, band->Low});
        curves.push_back(TCurve{SigmaHighCurveName(of, suffix), record.Inputs, smoothed, band->High});
    };
    addBand("", study.Band, false);
    addBand("smoothed", study.SmoothedBand, true);
    addBand("located", study.LocatedBand, false);
    addBand("smoothed_located", study.SmoothedLocatedBand, true);
    return curves;
}

void AddAccuracyCurves(const TStudyRecord& study, const std::string& suffix, std::vector<TCurve>& curves)
{
    const TRunRecord& record = study.Record;
    if (!record.Accuracy)
        return;
    // The smoothed kinds only beside the run's own smoothed curve, as asked for.
    if (const auto& error = record.Accuracy->StepError) {
        curves.push_back(TCurve{ErrorCurveName(suffix), record.Inputs, false, error->Raw});
        if (study.Smoothed && error->Smoothed)
            curves.push_back(TCurve{SmoothedErrorCurveName(suffix), record.Inputs, true, *error->Smoothed});
    }
    if (study.Extrapolated)
        curves.push_back(TCurve{ExtrapolatedCurveName(suffix), record.Inputs, false, *study.Extrapolated});
    if (study.SmoothedExtrapolated)
        curves.push_back(
            TCurve{SmoothedExtrapolatedCurveName(suffix), record.Inputs, true, *study.SmoothedExtrapolated});
    if (const auto& reference = record.Accuracy->Reference) {
        curves.push_back(TCurve{ReferenceCurveName(suffix), record.Inputs, false, reference->Points});
        if (study.Smoothed && reference->Smoothed)
            curves.push_back(TCurve{SmoothedReferenceCurveName(suffix), record.Inputs, true, *reference->Smoothed});
    }
}

// Adds `reason` to the mark of each point of `curve` standing at the time of
// a point of `flagged` whose flag in `flags` is set (`flags` empty: none).
void MarkAtTimes(TCurve& curve, const std::vector<TChartPoint>& flagged, const std::vector<bool>& flags,
                 const std::string& reason)
{
    // Keeps marks already set and gives new places an empty string, so the step error's and the
    // reference's reasons can gather on one curve.
    curve.Marks.resize(curve.Points.size());
    // The place is kept between flags, so the curve is walked once. With curve times 1, 2, 3 and
    // flagged times 2 and 2.5, the first marks point 2, the second moves on to 3 and marks
    // nothing.
    std::size_t at = 0;
    for (std::size_t k = 0; k < flags.size() && k < flagged.size(); ++k) {
        if (!flags[k])
            continue;
        // Both are in time order.
        while (at < curve.Points.size() && curve.Points[at].X < flagged[k].X)
            ++at;
        if (at == curve.Points.size())
            break;
        // Times must be exactly equal: the flagged points are expected to carry the curve's own
        // times.
        if (curve.Points[at].X != flagged[k].X)
            continue;
        std::string& mark = curve.Marks[at];
        // A reason already there is not repeated, for example when two flagged points share one
        // time; a new one is joined as "first; second".
        if (mark.find(reason) == std::string::npos)
            mark += (mark.empty() ? "" : "; ") + reason;
    }
}

// Adds `reason` to point k of `curve` where flag k is set: a curve made
// pair by pair, point for point with the flags.
void MarkByIndex(TCurve& curve, const std::vector<bool>& flags, const std::string& reason)
{
    curve.Marks.resize(curve.Points.size());
    // With unequal sizes index k would point at different things, so no mark is set at all.
    if (flags.size() != curve.Points.size())
        return;
    for (std::size_t k = 0; k < flags.size(); ++k)
        if (flags[k])
            curve.Marks[k] += (curve.Marks[k].empty() ? "" : "; ") + reason;
}

// The pointer leads into the vector, so it holds until a curve is added or removed; a name not
// found gives null, which is how callers learn that a curve was not made.
TCurve* CurveNamed(std::vector<TCurve>& curves, const std::string& name)
{
    for (TCurve& curve : curves)
        if (curve.Name == name)
            return &curve;
    return nullptr;
}

// The marks of the record's accuracy on the curves of `study`.
void MarkStudyCurves(const TStudyRecord& study, const std::string& suffix, std::vector<TCurve>& curves)
{
    // Gives every curve one mark per point, empty at first, so that even a record without accuracy
    // returns with marks of the right length.
    for (TCurve& curve : curves)
        curve.Marks.resize(curve.Points.size());
    const TRunRecord& record = study.Record;
    if (!record.Accuracy)
        return;
    TCurve* run = CurveNamed(curves, RunCurveName(suffix));
    TCurve* smoothed = CurveNamed(curves, SmoothedCurveName(suffix));
    if (const auto& error = record.Accuracy->StepError) {
        const std::string reason = StepErrorMarkText();
        // The run may hold points that found no pair, so its marks go by time; the error curve has
        // one point per pair and takes the flags by index.
        MarkAtTimes(*run, error->Raw, error->RawMarked, reason);
        if (TCurve* curve = CurveNamed(curves, ErrorCurveName(suffix)))
            MarkByIndex(*curve, error->RawMarked, reason);
        // An extrapolated point has a time of its own, 2 half - own, which need not be in the run,
        // so it is marked by index too.
        if (TCurve* curve = CurveNamed(curves, ExtrapolatedCurveName(suffix)))
            MarkByIndex(*curve, error->RawMarked, reason);
        if (smoothed && error->Smoothed) {
            MarkAtTimes(*smoothed, *error->Smoothed, error->SmoothedMarked, reason);
            if (TCurve* curve = CurveNamed(curves, SmoothedErrorCurveName(suffix)))
                MarkByIndex(*curve, error->SmoothedMarked, reason);
            if (TCurve* curve = CurveNamed(curves, SmoothedExtrapolatedCurveName(suffix)))
                MarkByIndex(*curve, error->SmoothedMarked, reason);
        }
    }
    if (const auto& reference = record.Accuracy->Reference) {
        const std::string reason = ReferenceMarkText();
        // The flags belong to the deviations, which are matched to the run by time; the reference
        // curve itself gets no mark.
        MarkAtTimes(*run, reference->Deviation, reference->DeviationMarked, reason);
        if (smoothed && reference->SmoothedDeviation)
            MarkAtTimes(*smoothed, *reference->SmoothedDeviation, reference->SmoothedDeviationMarked, reason);
    }
    // A located half-sum stands for the run's point of the same index.
    for (const std::string& name : {LocatedCurveName(suffix), SmoothedLocatedCurveName(suffix)}) {
        TCurve* located = CurveNamed(curves, name);
        const TCurve* own = name == LocatedCurveName(suffix) ? run : smoothed;
        // Copied after both kinds of reasons are in, so the located curve gets the full text; with
        // a different number of points the indices would not correspond, and its marks stay empty.
        if (located && own && own->Marks.size() == located->Points.size())
            located->Marks = own->Marks;
    }
}

} // namespace

// Answers from the options alone, without needing a record. Located counts because StudyCurves
// sizes the marks for a located curve even without accuracy.
bool StudyCurvesCarryMarks(const TStudyOptions& options)
{
    return options.StepError || options.Reference || options.Located || options.Extrapolated;
}

std::vector<TCurve> StudyCurves(const TStudyRecord& study, const std::string& suffix)
{
    std::vector<TCurve> curves = BareStudyCurves(study, suffix);
    // With neither accuracy nor a located curve the marks are left unsized, so a reader must not
    // index them by point.
    if (study.Record.Accuracy || study.Located)
        MarkStudyCurves(study, suffix, curves);
    return curves;
}

// Maps a summary column to its value, for the CSV rows and for the slope chart's points and error
// bars. `number` is the run's number from 1, not its index, and is returned as it is for the Index
// column. A figure that was not computed comes back with its member empty.
TSummaryValue SummaryValue(const TStudyRecord& study, std::size_t number, TSummaryField field)
{
    const TRunSummary& run = study.Summary;
    const TAccuracySummary& accuracy = study.Accuracy;
    switch (field) {
    case TSummaryField::Index:
        return CountValue(number);
    case TSummaryField::Eccentricity:
        return NumberValue(run.Inputs.Eccentricity);
    case TSummaryField::Step:
        return NumberValue(run.Inputs.Step);
    case TSummaryField::StartAngle:
        return NumberValue(run.Inputs.StartAngle);
    case TSummaryField::VelocityIncrement:
        return NumberValue(run.Inputs.VelocityIncrement);
    case TSummaryField::Drift:
        return TextValue(DriftName(run.Inputs.DriftOn));
    case TSummaryField::Mode:
        return TextValue(ModeName(run.Inputs.Mode));
    case TSummaryField::Status: {
        TSummaryValue value = TextValue(StatusName(run.Status));
        // The status carries two forms, the name in Text and the wording made with the message in
        // Words.
        value.Words = OutcomeText(run.Status, run.Message);
        return value;
    }
    case TSummaryField::Message:
        return TextValue(run.Message);
    case TSummaryField::Points:
        return CountValue(run.Points);
    case TSummaryField::FirstDay:
        return NumberValue(run.FirstDay);
    case TSummaryField::LastDay:
        return NumberValue(run.LastDay);
    case TSummaryField::MinMetres:
        return NumberValue(run.MinMetres);
    case TSummaryField::MaxMetres:
        return NumberValue(run.MaxMetres);
    case TSummaryField::MeanMetres:
        return NumberValue(run.MeanMetres);
    case TSummaryField::Slope:
        return NumberValue(run.SlopeMetresPerDay);
    case TSummaryField::SmoothedPoints:
        return CountValue(run.SmoothedPoints);
    case TSummaryField::SmoothedChange:
        return NumberValue(run.SmoothedChangeMetres);
    case TSummaryField::SmoothedSlope:
        return NumberValue(run.SmoothedSlopeMetresPerDay);
    case TSummaryField::ErrorMax:
        return NumberValue(accuracy.ErrorMax);
    case TSummaryField::ErrorSlope:
        return NumberValue(accuracy.ErrorSlope);
    case TSummaryField::SmoothedErrorMax:
        return NumberValue(accuracy.SmoothedErrorMax);
    case TSummaryField::SmoothedErrorSlope:
        return NumberValue(accuracy.SmoothedErrorSlope);
    case TSummaryField::ReferenceMaxDeviation:
        return NumberValue(accuracy.ReferenceMaxDeviation);
    case TSummaryField::SmoothedReferenceMaxDeviation:
        return NumberValue(accuracy.SmoothedReferenceMaxDeviation);
    case TSummaryField::AccuracyNote:
        return TextValue(accuracy.Note);
    case TSummaryField::ErrorMedian:
        return NumberValue(accuracy.ErrorMedian);
    case TSummaryField::ErrorP95:
        return NumberValue(accuracy.ErrorP95);
    case TSummaryField::SmoothedErrorMedian:
        return NumberValue(accuracy.SmoothedErrorMedian);
    case TSummaryField::SmoothedErrorP95:
        return NumberValue(accuracy.SmoothedErrorP95);
    case TSummaryField::ReferenceMedianDeviation:
        return NumberValue(accuracy.ReferenceMedianDeviation);
    case TSummaryField::ReferenceP95Deviation:
        return NumberValue(accuracy.ReferenceP95Deviation);
    case TSummaryField::SmoothedReferenceMedianDeviation:
        return NumberValue(accuracy.SmoothedReferenceMedianDeviation);
    case TSummaryField::SmoothedReferenceP95Deviation:
        return NumberValue(accuracy.SmoothedReferenceP95Deviation);
    case TSummaryField::ReferenceMeanAxisOffset:
        return NumberValue(accuracy.ReferenceMeanAxisOffset);
    case TSummaryField::ReferenceAxisSlope:
        return NumberValue(accuracy.ReferenceAxisSlope);
    case TSummaryField::ErrorCheckRatio:
        return NumberValue(accuracy.ErrorCheckRatio);
    case TSummaryField::SmoothedErrorCheckRatio:
        return NumberValue(accuracy.SmoothedErrorCheckRatio);
    case TSummaryField::ReferenceUnpaired:
        return CountValue(accuracy.ReferenceUnpaired);
    case TSummaryField::ExtrapolatedChange:
        return NumberValue(accuracy.ExtrapolatedChange);
    case TSummaryField::ExtrapolatedSlope:
        return NumberValue(accuracy.ExtrapolatedSlope);
    case TSummaryField::DerivativeMaxE:
    case TSummaryField::DerivativeMaxPhi0:
    case TSummaryField::DerivativeMaxDv:
    case TSummaryField::DerivativeMaxDrift:
        // The distance from DerivativeMaxE is the input's number, so the four columns must stay
        // adjacent and in the order of TSensitivityInput: a column two places after DerivativeMaxE
        // reads input 2.
        return NumberValue(LargestOf(study.Tangents, static_cast<int>(field) - static_cast<int>(TSummaryField::DerivativeMaxE)));
    case TSummaryField::SmoothedDerivativeMaxE:
    case TSummaryField::SmoothedDerivativeMaxPhi0:
    case TSummaryField::SmoothedDerivativeMaxDv:
    case TSummaryField::SmoothedDerivativeMaxDrift:
        return NumberValue(LargestOf(study.SmoothedTangents,
                                     static_cast<int>(field) - static_cast<int>(TSummaryField::SmoothedDerivativeMaxE)));
    case TSummaryField::SigmaMax:
        return NumberValue(study.Band ? study.Band->WidestHalfWidth : std::nullopt);
    case TSummaryField::SmoothedSigmaMax:
        return NumberValue(study.SmoothedBand ? study.SmoothedBand->WidestHalfWidth : std::nullopt);
    case TSummaryField::SigmaNote:
        return TextValue(study.SigmaNote);
    case TSummaryField::DriftFactor:
        return NumberValue(study.Record.DriftFactor);
    }
    // Reached by a value that has no case above: a new column must be given one, or writing a row
    // with it throws.
    throw std::invalid_argument("no summary column " + std::to_string(static_cast<int>(field)));
}

// Header and rows take their columns from the same CsvSummaryColumns call, so they line up as long
// as both get the same options.
std::string StudySummaryHeader(const TStudyOptions& options)
{
    return SummaryHeaderLine(CsvSummaryColumns(options));
}

std::string StudySummaryRow(std::size_t number, const TStudyRecord& study, const TStudyOptions& options)
{
    std::string row;
    // Empty before the first field and a comma after it, so three fields come out as "a,b,c" with
    // no comma at the end.
    const char* separator = "";
    for (const TSummaryColumn* column : CsvSummaryColumns(options)) {
        row += separator + SummaryCsvField(*column, SummaryValue(study, number, column->Field));
        separator = ",";
    }
    return row + "\n";
}

std::string SeriesSummaryCsv(const TStudyRecords& records, const TStudyOptions& options)
{
    std::string csv = StudySummaryHeader(options);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A run with no record gets no row, and the others keep their numbers: with records at 0
        // and 2 the rows are numbered 1 and 3.
        if (records[i])
            csv += StudySummaryRow(i + 1, *records[i], options);
    }
    return csv;
}

std::vector<TCurve> SeriesCurves(const TStudyRecords& records)
{
    std::vector<TCurve> curves;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i])
            continue;
        // The suffix is the same number as in the summary's rows, so "run3" belongs to row number
        // 3. The curves come from a temporary list and can be moved out of it.
        for (TCurve& curve : StudyCurves(*records[i], std::to_string(i + 1)))
            curves.push_back(std::move(curve));
    }
    return curves;
}

// Lays a band around the curve at the points that have an estimate; points without one get no band
// point, so the band may be shorter than the curve.
TErrorBand ErrorBand(const std::vector<TChartPoint>& curve, const std::vector<TChartPoint>& error)
{
    TErrorBand band;
    std::size_t at = 0;
    for (const TChartPoint& estimate : error) {
        // Both are in time order, and each estimate stands at a point of the curve.
        while (at < curve.size() && curve[at].X < estimate.X)
            ++at;
        if (at == curve.size())
            break;
        if (curve[at].X != estimate.X)
            continue;
        // The estimate is signed but the band is symmetric: a curve value of 100 with an error of
        // -3 gives 97 and 103.
        const double size = std::fabs(estimate.Y);
        const double lower = curve[at].Y - size;
        const double upper = curve[at].Y + size;
        band.Lower.push_back({estimate.X, lower});
        band.Upper.push_back({estimate.X, upper});
    }
    return band;
}

namespace {

// "18 м, обычно 9,1 м": the largest figure and, where there is one, the median.
std::string LargestAndTypical(double largest, const std::optional<double>& median, const std::string& decimalSeparator)
{
    std::string text = DistanceText(largest, decimalSeparator);
    if (median)
        text += ", обычно " + DistanceText(*median, decimalSeparator);
    return text;
}

// "до 18 м, обычно 9,1 м (сглаж. 0,18 м, обычно 0,05 м)", the smoothed
// figures only where there are some.
std::string UpTo(const std::optional<double>& raw, const std::optional<double>& rawMedian,
                 const std::optional<double>& smoothed, const std::optional<double>& smoothedMedian,
                 const std::string& decimalSeparator)
{
    // The raw figure and the smoothed one are independent: a missing raw figure reads
    // "неизвестна", and the bracket still follows if there is a smoothed one. A missing median
    // just leaves out its "обычно" part.
    std::string text = raw ? "до " + LargestAndTypical(*raw, rawMedian, decimalSeparator) : std::string("неизвестна");
    if (smoothed)
        text += " (сглаж. " + LargestAndTypical(*smoothed, smoothedMedian, decimalSeparator) + ")";
    return text;
}

// "проверка оценки 2,02 (сглаж. 2,00)".
std::string ErrorCheckWords(const TAccuracySummary& figures, const std::string& decimalSeparator)
{
    std::string text = "проверка оценки " + (figures.ErrorCheckRatio
                                                  ? RatioText(*figures.ErrorCheckRatio, decimalSeparator)
                                                  : std::string("неизвестна"));
    if (figures.SmoothedErrorCheckRatio)
        text += " (сглаж. " + RatioText(*figures.SmoothedErrorCheckRatio, decimalSeparator) + ")";
    return text;
}

// The run's slope, smoothed where it has a smoothed curve, beside the
// reference's own: "сглаж. наклон 0,67 м/сут, у физики 0,0012 м/сут при
// a − 49 м"; empty without the reference's figures.
std::string SlopeBesidePhysics(const TStudyRecord& study, const std::string& decimalSeparator)
{
    const TAccuracySummary& figures = study.Accuracy;
    // Both figures of the reference are needed, as they form one phrase; the run's own slope may
    // be missing, and then just its part is left out.
    if (!figures.ReferenceMeanAxisOffset || !figures.ReferenceAxisSlope)
        return "";
    const bool smoothed = study.Summary.SmoothedSlopeMetresPerDay.has_value();
    const std::optional<double> slope =
        smoothed ? study.Summary.SmoothedSlopeMetresPerDay : study.Summary.SlopeMetresPerDay;
    std::string text;
    if (slope)
        text = std::string(smoothed ? "сглаж. наклон " : "наклон ") + RateText(*slope, decimalSeparator) + ", ";
    const double offset = *figures.ReferenceMeanAxisOffset;
    // The sign is written apart with spaces, so the distance is given without it: an offset of -49
    // reads "a − 49 м", and 0 takes the plus.
    const std::string sign = offset < 0.0 ? " − " : " + ";
    return text + "у физики " + RateText(*figures.ReferenceAxisSlope, decimalSeparator) + " при a" + sign +
           DistanceText(std::fabs(offset), decimalSeparator);
}

std::vector<std::string> StepErrorReady(const TStudyRecord& study, const std::string& decimalSeparator)
{
    const TAccuracySummary& figures = study.Accuracy;
    return {"погрешность шага " + UpTo(figures.ErrorMax, figures.ErrorMedian, figures.SmoothedErrorMax,
                                       figures.SmoothedErrorMedian, decimalSeparator)};
}

std::vector<std::string> ReferenceReady(const TStudyRecord& study, const std::string& decimalSeparator)
{
    const TAccuracySummary& figures = study.Accuracy;
    std::vector<std::string> parts{"от физики " + UpTo(figures.ReferenceMaxDeviation,
                                                       figures.ReferenceMedianDeviation,
                                                       figures.SmoothedReferenceMaxDeviation,
                                                       figures.SmoothedReferenceMedianDeviation, decimalSeparator)};
    // An empty text would show up as a stray "; " in the joined line, so it is not added.
    if (std::string physics = SlopeBesidePhysics(study, decimalSeparator); !physics.empty())
        parts.push_back(std::move(physics));
    return parts;
}

std::vector<std::string> ErrorCheckReady(const TStudyRecord& study, const std::string& decimalSeparator)
{
    return {ErrorCheckWords(study.Accuracy, decimalSeparator)};
}

// Each part of the status line, in its order: its state in the progress,
// its words while pending and when stopped, and its words when ready.
struct TStatusPart {
    // A pointer to member: the state is read from whichever TAccuracyProgress the status line is
    // given, so the table itself holds no state.
    TAccuracyState TAccuracyProgress::*State;
    const char* Pending;
    const char* Stopped;
    std::vector<std::string> (*Ready)(const TStudyRecord&, const std::string&);
};

// The order of the rows is the order in the status line; the words here go out as they stand when
// pending or stopped, with no figures.
const TStatusPart kStatusParts[] = {
    {&TAccuracyProgress::StepError, "погрешность шага считается…", "погрешность шага прервана", StepErrorReady},
    {&TAccuracyProgress::Reference, "эталон считается…", "эталон прерван", ReferenceReady},
    {&TAccuracyProgress::ErrorCheck, "проверка оценки считается…", "проверка оценки прервана", ErrorCheckReady},
};

} // namespace

// Walks the status table and collects words for each part by its state, then adds the note and
// joins them with "; ". With all parts off the line is empty, even if the record has a note.
std::string AccuracyStatusLine(const TStudyRecord& study, const TAccuracyProgress& progress,
                               const std::string& decimalSeparator)
{
    const TAccuracySummary& figures = study.Accuracy;
    std::vector<std::string> parts;
    for (const TStatusPart& part : kStatusParts) {
        switch (progress.*part.State) {
        case TAccuracyState::Off:
            break;
        case TAccuracyState::Pending:
            parts.push_back(part.Pending);
            break;
        case TAccuracyState::Stopped:
            parts.push_back(part.Stopped);
            break;
        case TAccuracyState::Ready:
            for (std::string& words : part.Ready(study, decimalSeparator))
                parts.push_back(std::move(words));
            break;
        }
    }
    if (!parts.empty() && !figures.Note.empty()) {
        // The record's note is written with a comma: made again from the
        // record's accuracy, it takes the line's own separator throughout.
        const bool rewritten = decimalSeparator != "," && study.Record.Accuracy;
        const std::string note =
            rewritten ? AccuracyFigures(study.Record, study.Smoothed.has_value(), decimalSeparator).Note
                      : figures.Note;
        parts.push_back("примечание: " + note);
    }
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : "; ") + part;
    return line;
}

// Lists the points of the run's curve, or of its smoothed one, that have a reason to be noticed: a
// mark set by MarkStudyCurves, or being a point that decides a largest figure. Gives nothing
// without accuracy or when the wanted curve was not made. The result is in the curve's order.
std::vector<TStandOutPoint> StandOutPoints(const TStudyRecord& study, bool smoothed)
{
    std::vector<TStandOutPoint> points;
    const std::vector<TCurve> curves = StudyCurves(study, "");
    const std::string name = smoothed ? SmoothedCurveName("") : RunCurveName("");
    const auto curve = std::find_if(curves.begin(), curves.end(), [&](const TCurve& c) { return c.Name == name; });
    if (curve == curves.end() || !study.Record.Accuracy)
        return points;
    std::vector<std::string> reasons = curve->Marks;
    reasons.resize(curve->Points.size());
    std::vector<bool> deciding(curve->Points.size());
    const TAccuracySummary& figures = study.Accuracy;
    const auto decide = [&](const std::vector<TChartPoint>& estimate, const std::optional<double>& largest,
                            const std::optional<double>& p95, const std::string& reason) {
        // A deciding point is found on the curve by exact time, and the search goes on after a
        // match, so points sharing that time are all set.
        for (const TChartPoint& point : DecidingPoints(estimate, largest, p95)) {
            for (std::size_t k = 0; k < curve->Points.size(); ++k) {
                if (curve->Points[k].X != point.X)
                    continue;
                deciding[k] = true;
                // The deciding reason goes in front. The step error is handled before the
                // reference, so a point that decides both reads the reference's reason first, then
                // the step error's, then its mark.
                reasons[k] = reason + (reasons[k].empty() ? "" : "; " + reasons[k]);
            }
        }
    };
    const TRunAccuracy& accuracy = *study.Record.Accuracy;
    if (accuracy.StepError) {
        const std::string reason = "решает максимум погрешности шага";
        // A smoothed request without a smoothed estimate decides nothing here; the raw estimate is
        // not used in its place.
        if (!smoothed)
            decide(accuracy.StepError->Raw, figures.ErrorMax, figures.ErrorP95, reason);
        else if (accuracy.StepError->Smoothed)
            decide(*accuracy.StepError->Smoothed, figures.SmoothedErrorMax, figures.SmoothedErrorP95, reason);
    }
    if (accuracy.Reference) {
        const std::string reason = "решает максимум отклонения от физики";
        if (!smoothed)
            decide(accuracy.Reference->Deviation, figures.ReferenceMaxDeviation, figures.ReferenceP95Deviation, reason);
        else if (accuracy.Reference->SmoothedDeviation)
            decide(*accuracy.Reference->SmoothedDeviation, figures.SmoothedReferenceMaxDeviation,
                   figures.SmoothedReferenceP95Deviation, reason);
    }
    // A point that has a mark but decides nothing is listed too, with its deciding flag false.
    for (std::size_t k = 0; k < curve->Points.size(); ++k)
        if (!reasons[k].empty())
            points.push_back({curve->Points[k], deciding[k], reasons[k]});
    return points;
}

std::vector<std::string> NoteParts(const TStudyRecord& study, const std::string& decimalSeparator)
{
    // The record's note is written with a comma: made again from the
    // record's accuracy, it takes the caller's separator throughout.
    if (decimalSeparator != "," && study.Record.Accuracy)
        return AccuracyFigures(study.Record, study.Smoothed.has_value(), decimalSeparator).NoteParts;
    // With a comma, or without accuracy to work from, the parts made in StudyRecord are used
    // unchanged.
    return study.Accuracy.NoteParts;
}

std::string FailureLine(std::size_t index, const TRunRecord& record)
{
    // Finished and stopped runs are no failures and give an empty line.
    if (record.Outcome != TRunOutcome::Faulted && record.Outcome != TRunOutcome::Refused)
        return "";
    const TOrbitInputs& inputs = record.Inputs;
    // The number shown counts from 1, so index 4 reads "прогон 5", the same number as in the
    // summary and the curve names.
    return "прогон " + std::to_string(index + 1) + " (e=" + CsvNumber(inputs.Eccentricity) +
           " dt=" + CsvNumber(inputs.Step) + " phi0=" + CsvNumber(inputs.StartAngle) +
           " dv=" + CsvNumber(inputs.VelocityIncrement) + " drift=" + DriftName(inputs.DriftOn) +
           "): " + OutcomeText(record.Outcome, record.Message);
}

std::string NoSampleInstantText(const TOrbitInputs& inputs, const std::string& decimalSeparator)
{
    if (inputs.Mode != pmAxisMinusRadius || FirstRadiusSampleStep(inputs.Step) != 0)
        return "";
    std::string landing;
    // The fitting steps are joined with "; " because the decimal separator may itself be a comma.
    for (const double step : kStepsLandingOnSamples)
        landing += (landing.empty() ? "" : "; ") + ShortestNumberText(step, decimalSeparator);
    return "ни одно кратное " + ShortestNumberText(inputs.Step, decimalSeparator) +
           " с не равно точно в двоичной записи кратному 1000 с; подходят шаги " + landing + " с";
}

// Words the end of a run by its outcome: finished and stopped runs give the number of points and
// the time, a faulted run how many points it had reached, and a refused one just the fault.
std::string RunStatusLine(const TRunRecord& record, const std::string& decimalSeparator)
{
    const std::size_t count = record.Points.size();
    const std::string found = count == 0 ? "ни одной точки" : PointCountText(count);
    const std::string duration = DurationText(record.Seconds, decimalSeparator);
    const std::string fault = SentenceText(record.Message);
    switch (record.Outcome) {
    case TRunOutcome::Finished: {
        // A finished run with no points gets an explanation if NoSampleInstantText has one; an
        // empty explanation adds no brackets.
        const std::string why = count == 0 ? NoSampleInstantText(record.Inputs, decimalSeparator) : "";
        return "Готово: " + found + " за " + duration + (why.empty() ? "" : " (" + why + ")");
    }
    case TRunOutcome::Stopped:
        return "Остановлено пользователем: " + found + " за " + duration;
    case TRunOutcome::Faulted:
        // A fault may come after some points, which the record still holds; without any, the line
        // is the same as for a refused run.
        if (count > 0)
            return "Ошибка после " + PointCountAfterText(count) + ": " + fault;
        return "Ошибка: " + fault;
    case TRunOutcome::Refused:
        break;
    }
    return "Ошибка: " + fault;
}

std::string FailedStartLine(const std::string& message) { return "Ошибка: " + SentenceText(message); }


std::string SigmaStatusLine(const TStudyRecord& study, const std::string& decimalSeparator)
{
    if (!study.Band)
        return "";
    std::string text = "полоса 1σ " + (study.Band->WidestHalfWidth
                                           ? "до " + DistanceText(*study.Band->WidestHalfWidth, decimalSeparator)
                                           : std::string("неизвестна"));
    // The smoothed bracket needs both the band and its width; otherwise it is left out rather than
    // called unknown.
    if (study.SmoothedBand && study.SmoothedBand->WidestHalfWidth)
        text += " (сглаж. " + DistanceText(*study.SmoothedBand->WidestHalfWidth, decimalSeparator) + ")";
    return study.SigmaNote.empty() ? text : text + "; примечание: " + study.SigmaNote;
}
