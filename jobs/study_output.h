#pragma once

// What a study gives for each run, the same for the command line and the
// window: the curves of its record, its summary row and how it ended in
// words. A record's derived curves are made once here, so that every file
// and every chart shows the same bits.

#include "jobs/run_record.h"
#include "jobs/sensitivity_record.h"
#include "text/curve_csv.h"
#include "text/accuracy_summary.h"
#include "text/run_summary.h"
#include "text/run_words.h"
#include "text/study_options.h"
#include "text/summary_columns.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A run's record with what is derived from it.
struct TStudyRecord {
    TRunRecord Record;
    std::optional<std::vector<TChartPoint>> Smoothed; // its semi-axis evolution, when it has one
    std::optional<std::vector<TChartPoint>> Located;         // with Located: the located half-sums
    std::optional<std::vector<TChartPoint>> SmoothedLocated; // and their smoothing, when the run allows it
    // With Extrapolated and the estimate: its curves extrapolated to a vanishing step.
    std::optional<std::vector<TChartPoint>> Extrapolated;
    std::optional<std::vector<TChartPoint>> SmoothedExtrapolated;
    TRunSummary Summary;                              // of the points, and of Smoothed if any
    TAccuracySummary Accuracy;                        // of the estimate and the reference, if asked for
    std::optional<TCurveTangents> Tangents;           // of the run's points, with the derivative pass
    std::optional<TCurveTangents> SmoothedTangents;   // of Smoothed, when both are there
    std::optional<TSigmaBand> Band;                   // the linear band, with the sigmas
    std::optional<TSigmaBand> SmoothedBand;
    std::string SigmaNote;                            // where the band is not to be trusted
    // With Located and the derivative pass: the located curves' derivatives and bands.
    std::optional<TLocatedCurveTangents> LocatedTangents;
    std::optional<TCurveTangents> SmoothedLocatedTangents;
    std::optional<TSigmaBand> LocatedBand;
    std::optional<TSigmaBand> SmoothedLocatedBand;
};

// The runs of a series by sweep index; a run not (yet) finished has none.
// Held by pointer, so that a series of 100,000 runs begins without
// touching room for every record.
using TStudyRecords = std::vector<std::shared_ptr<const TStudyRecord>>;

// The curve names: "run" and "smoothed" followed by `suffix` (a run's
// number in a sweep, or nothing), "kept" followed by a kept curve's place.
std::string RunCurveName(const std::string& suffix);
std::string SmoothedCurveName(const std::string& suffix);
std::string KeptCurveCsvName(std::size_t place);
// "kept1_error" and "kept1_reference": the estimate and the reference kept with kept curve 1.
std::string KeptErrorCurveName(std::size_t place);
std::string KeptReferenceCurveName(std::size_t place);
// "error", "smoothed_error", "reference" and "reference_smoothed" followed by `suffix`.
std::string ErrorCurveName(const std::string& suffix);
std::string SmoothedErrorCurveName(const std::string& suffix);
std::string ReferenceCurveName(const std::string& suffix);
std::string SmoothedReferenceCurveName(const std::string& suffix);
// "located", "smoothed_located", "extrapolated" and "smoothed_extrapolated" followed by `suffix`.
std::string LocatedCurveName(const std::string& suffix);
std::string SmoothedLocatedCurveName(const std::string& suffix);
std::string ExtrapolatedCurveName(const std::string& suffix);
std::string SmoothedExtrapolatedCurveName(const std::string& suffix);
// The derivatives and the linear band of the curve `of` ("" for the run's
// own, "smoothed", "located", "smoothed_located"; "located_time" for the
// located apsis times): "d_e", "smoothed_d_e", "located_time_d_dv", ...
// and "sigma_low", "located_sigma_high", ..., followed by `suffix`.
std::string DerivativeCurveName(const std::string& of, TSensitivityInput input, const std::string& suffix);
std::string SigmaLowCurveName(const std::string& of, const std::string& suffix);
std::string SigmaHighCurveName(const std::string& of, const std::string& suffix);

// The job that makes a run's record with what `options` add beside it.
TRunRecord StudyRun(const TOrbitInputs& inputs, const TStudyOptions& options, const TRunProgress& progress = {});

// How many runs of the scheme StudyRun makes at once for one run: the run
// and its companions.
unsigned StudyRunParts(const TStudyOptions& options);

// `record` with what `options` derive from it and the summary over them.
TStudyRecord StudyRecord(TRunRecord record, const TStudyOptions& options);

// The curves of `study`, named with `suffix`: the run's points, then its
// smoothed curve if any, its located curves (raw, smoothed) if asked for,
// then, as the record holds them, the estimate (raw, smoothed), the
// extrapolated curves if asked for (raw, smoothed) and the reference (raw,
// smoothed), the derivatives (by e, phi0, dv, drift; then the smoothed ones)
// and the linear band (low, high; then the smoothed one). With the accuracy
// or the located apsides, every curve has a mark per point: the estimate's
// marks on the estimate and on the run's points at its times, the
// reference's on the run's points.
std::vector<TCurve> StudyCurves(const TStudyRecord& study, const std::string& suffix);

// Whether the curves of a study with `options` carry the mark column: with
// the estimate, the reference or the located apsides.
bool StudyCurvesCarryMarks(const TStudyOptions& options);

// The value of the column `field` for `study`, numbered `number` in its
// sweep: what its summary line writes, and for the status also the words
// the series table shows ("готово", "сбой: ...").
TSummaryValue SummaryValue(const TStudyRecord& study, std::size_t number, TSummaryField field);

// The summary header and the row of `study` numbered `number`, with the
// columns `options` add.
std::string StudySummaryHeader(const TStudyOptions& options);
std::string StudySummaryRow(std::size_t number, const TStudyRecord& study, const TStudyOptions& options);

// The summary CSV of every record present, in sweep order, each numbered by
// its sweep index from 1.
std::string SeriesSummaryCsv(const TStudyRecords& records, const TStudyOptions& options);

// The curves of every record present, in sweep order, named by sweep index
// from 1: "run1", "smoothed1", "run2", ...
std::vector<TCurve> SeriesCurves(const TStudyRecords& records);

// The band +-|err| around a curve: below and above it at each point of
// the estimate, which stands at the curve's own point times.
struct TErrorBand {
    std::vector<TChartPoint> Lower;
    std::vector<TChartPoint> Upper;
};

// The band around `curve` from `error`; a point of `error` at no time of
// `curve` has no band.
TErrorBand ErrorBand(const std::vector<TChartPoint>& curve, const std::vector<TChartPoint>& error);

// How far a part of what tells how true a run is has come.
enum class TAccuracyState { Off, Pending, Stopped, Ready };

struct TAccuracyProgress {
    TAccuracyState StepError = TAccuracyState::Off;
    TAccuracyState Reference = TAccuracyState::Off;
    TAccuracyState ErrorCheck = TAccuracyState::Off;
};

// The status line's words for the estimate, the reference and the
// estimate's self-check of `study`, as far as `progress` has come: each
// largest figure with its median, then the run's slope beside the
// reference's own, the self-check's ratios and the note in full, e.g.
// "погрешность шага до 18 м, обычно 9,1 м (сглаж. 0,18 м, обычно 0,05 м);
// от физики до 1,9 км, обычно 1,2 км (сглаж. 5,2 м, обычно 3,1 м);
// сглаж. наклон 0,67 м/сут, у физики 0,0012 м/сут при a − 49 м;
// проверка оценки 2,02 (сглаж. 2,00); примечание: ..."; empty with all off.
// Decimals with `decimalSeparator`.
std::string AccuracyStatusLine(const TStudyRecord& study, const TAccuracyProgress& progress,
                               const std::string& decimalSeparator);

// The note of `study`'s accuracy part by part, the most serious first (see
// SeriousFirst), decimals with `decimalSeparator`; empty without a note.
std::vector<std::string> NoteParts(const TStudyRecord& study, const std::string& decimalSeparator);

// A point of a run's curve drawn apart from the others: one that decides a
// largest figure of its accuracy, or a marked one, with why.
struct TStandOutPoint {
    TChartPoint Point; // on the run's points, or on its smoothed curve
    bool Deciding = false;
    std::string Reason;
};

// The points of `study`'s raw curve (its smoothed one when `smoothed`) that
// decide the largest step error or deviation from the reference ("решает
// максимум погрешности шага", "решает максимум отклонения от физики"), and
// those marked, with their marks; in time order, one per point.
std::vector<TStandOutPoint> StandOutPoints(const TStudyRecord& study, bool smoothed);

// For a run that faulted or was refused, the line that says so: its number
// (`index` + 1), inputs and outcome. Empty for any other run.
std::string FailureLine(std::size_t index, const TRunRecord& record);

// Why a run in the radius mode finds no point when no multiple of its step
// lands on a multiple of 1000 s exactly, naming steps that do; empty for
// any other run. Decimals with `decimalSeparator`.
std::string NoSampleInstantText(const TOrbitInputs& inputs, const std::string& decimalSeparator);

// The line after a run that says how it ended and what it found, e.g.
// "Готово: 109 точек за 0,35 с", with NoSampleInstantText in brackets after
// a finished run that could find none; decimals with `decimalSeparator`.
std::string RunStatusLine(const TRunRecord& record, const std::string& decimalSeparator);

// The status line's words for the linear band of `study`: its largest
// half-width, smoothed too where there is one, then the note (as the
// summary has it), e.g. "полоса 1σ до 14 км (сглаж. 14 км); примечание:
// линейная полоса радиуса недостоверна с ..."; empty without the band.
// Decimals of the widths with `decimalSeparator`.
std::string SigmaStatusLine(const TStudyRecord& study, const std::string& decimalSeparator);

// The line after a calculation that failed before its run could start.
std::string FailedStartLine(const std::string& message);

