#include "jobs/study_output.h"

#include "jobs/accuracy_figures.h"
#include "jobs/accuracy_record.h"
#include "jobs/accuracy_run.h"
#include "jobs/smoothed_curve.h"
#include "text/csv_fields.h"
#include "text/russian_words.h"
#include "text/system_reason.h"

#include <cmath>
#include <utility>

std::string RunCurveName(const std::string& suffix) { return "run" + suffix; }

std::string SmoothedCurveName(const std::string& suffix) { return "smoothed" + suffix; }

std::string KeptCurveCsvName(std::size_t place) { return "kept" + std::to_string(place); }

std::string KeptErrorCurveName(std::size_t place) { return KeptCurveCsvName(place) + "_error"; }

std::string KeptReferenceCurveName(std::size_t place) { return KeptCurveCsvName(place) + "_reference"; }

std::string ErrorCurveName(const std::string& suffix) { return "error" + suffix; }

std::string SmoothedErrorCurveName(const std::string& suffix) { return "smoothed_error" + suffix; }

std::string ReferenceCurveName(const std::string& suffix) { return "reference" + suffix; }

std::string SmoothedReferenceCurveName(const std::string& suffix) { return "reference_smoothed" + suffix; }

TRunRecord StudyRun(const TOrbitInputs& inputs, const TStudyOptions& options, const TRunProgress& progress)
{
    if (!options.StepError && !options.Reference)
        return RecordRun(inputs, progress);
    return RecordRunWithAccuracy(inputs, TAccuracyWanted{options.StepError, options.Reference}, progress);
}

namespace {

TAccuracyColumns ColumnsOf(const TStudyOptions& options)
{
    return TAccuracyColumns{options.StepError, options.Reference, options.Smoothed};
}

// The summary line of `line` with `fields` before its end.
std::string WithFields(std::string line, const std::string& fields)
{
    line.pop_back(); // the "\n"
    return line + fields + "\n";
}

} // namespace

TStudyRecord StudyRecord(TRunRecord record, const TStudyOptions& options)
{
    TStudyRecord study;
    study.Record = std::move(record);
    if (options.Smoothed)
        study.Smoothed = SmoothedCurve(study.Record);
    const TRunRecord& run = study.Record;
    study.Summary = SummarizeRun(run.Inputs, run.Outcome, run.Message, run.Points,
                                 study.Smoothed ? &*study.Smoothed : nullptr);
    study.Accuracy = AccuracyFigures(run, options.Smoothed);
    return study;
}

std::vector<TCurve> StudyCurves(const TStudyRecord& study, const std::string& suffix)
{
    const TRunRecord& record = study.Record;
    std::vector<TCurve> curves{TCurve{RunCurveName(suffix), record.Inputs, false, record.Points}};
    if (study.Smoothed)
        curves.push_back(TCurve{SmoothedCurveName(suffix), record.Inputs, true, *study.Smoothed});
    if (!record.Accuracy)
        return curves;
    // The smoothed kinds only beside the run's own smoothed curve, as asked for.
    if (const auto& error = record.Accuracy->StepError) {
        curves.push_back(TCurve{ErrorCurveName(suffix), record.Inputs, false, error->Raw});
        if (study.Smoothed && error->Smoothed)
            curves.push_back(TCurve{SmoothedErrorCurveName(suffix), record.Inputs, true, *error->Smoothed});
    }
    if (const auto& reference = record.Accuracy->Reference) {
        curves.push_back(TCurve{ReferenceCurveName(suffix), record.Inputs, false, reference->Points});
        if (study.Smoothed && reference->Smoothed)
            curves.push_back(TCurve{SmoothedReferenceCurveName(suffix), record.Inputs, true, *reference->Smoothed});
    }
    return curves;
}

std::string StudySummaryHeader(const TStudyOptions& options)
{
    return WithFields(SummaryCsvHeader(options.Smoothed), AccuracyCsvHeader(ColumnsOf(options)));
}

std::string StudySummaryRow(std::size_t number, const TStudyRecord& study, const TStudyOptions& options)
{
    return WithFields(SummaryCsvRow(number, study.Summary, options.Smoothed),
                      AccuracyCsvFields(study.Accuracy, ColumnsOf(options)));
}

std::string SeriesSummaryCsv(const TStudyRecords& records, const TStudyOptions& options)
{
    std::string csv = StudySummaryHeader(options);
    for (std::size_t i = 0; i < records.size(); ++i) {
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
        for (TCurve& curve : StudyCurves(*records[i], std::to_string(i + 1)))
            curves.push_back(std::move(curve));
    }
    return curves;
}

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
        const double size = std::fabs(estimate.Y);
        const double lower = curve[at].Y - size;
        const double upper = curve[at].Y + size;
        band.Lower.push_back({estimate.X, lower});
        band.Upper.push_back({estimate.X, upper});
    }
    return band;
}

namespace {

// "до 18 м (сглаж. 0,18 м)", the smoothed figure only where there is one.
std::string UpTo(const std::optional<double>& raw, const std::optional<double>& smoothed,
                 const std::string& decimalSeparator)
{
    std::string text = raw ? "до " + DistanceText(*raw, decimalSeparator) : std::string("неизвестна");
    if (smoothed)
        text += " (сглаж. " + DistanceText(*smoothed, decimalSeparator) + ")";
    return text;
}

} // namespace

std::string AccuracyStatusLine(const TStudyRecord& study, const TAccuracyProgress& progress,
                               const std::string& decimalSeparator)
{
    const TAccuracySummary& figures = study.Accuracy;
    std::vector<std::string> parts;
    switch (progress.StepError) {
    case TAccuracyState::Off:
        break;
    case TAccuracyState::Pending:
        parts.push_back("погрешность шага считается…");
        break;
    case TAccuracyState::Stopped:
        parts.push_back("погрешность шага прервана");
        break;
    case TAccuracyState::Ready:
        parts.push_back("погрешность шага " + UpTo(figures.ErrorMax, figures.SmoothedErrorMax, decimalSeparator));
        break;
    }
    switch (progress.Reference) {
    case TAccuracyState::Off:
        break;
    case TAccuracyState::Pending:
        parts.push_back("эталон считается…");
        break;
    case TAccuracyState::Stopped:
        parts.push_back("эталон прерван");
        break;
    case TAccuracyState::Ready:
        parts.push_back("от физики " + UpTo(figures.ReferenceMaxDeviation, figures.SmoothedReferenceMaxDeviation,
                                            decimalSeparator));
        break;
    }
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : "; ") + part;
    return line;
}

std::string OutcomeText(TRunOutcome outcome, const std::string& message)
{
    switch (outcome) {
    case TRunOutcome::Finished:
        return "готово";
    case TRunOutcome::Faulted:
        return "сбой: " + message;
    case TRunOutcome::Refused:
        return "отказ: " + message;
    case TRunOutcome::Stopped:
        break;
    }
    return "прерван";
}

std::string WaitingText() { return "ожидает"; }

std::string NotBegunText() { return "не начат"; }

std::string FailureLine(std::size_t index, const TRunRecord& record)
{
    if (record.Outcome != TRunOutcome::Faulted && record.Outcome != TRunOutcome::Refused)
        return "";
    const TOrbitInputs& inputs = record.Inputs;
    return "прогон " + std::to_string(index + 1) + " (e=" + CsvNumber(inputs.Eccentricity) +
           " dt=" + CsvNumber(inputs.Step) + " phi0=" + CsvNumber(inputs.StartAngle) +
           " dv=" + CsvNumber(inputs.VelocityIncrement) + " drift=" + DriftName(inputs.DriftOn) +
           "): " + OutcomeText(record.Outcome, record.Message);
}

std::string RunStatusLine(const TRunRecord& record, const std::string& decimalSeparator)
{
    const std::size_t count = record.Points.size();
    const std::string found = count == 0 ? "ни одной точки" : PointCountText(count);
    const std::string duration = DurationText(record.Seconds, decimalSeparator);
    const std::string fault = SentenceText(record.Message);
    switch (record.Outcome) {
    case TRunOutcome::Finished:
        return "Готово: " + found + " за " + duration;
    case TRunOutcome::Stopped:
        return "Остановлено пользователем: " + found + " за " + duration;
    case TRunOutcome::Faulted:
        if (count > 0)
            return "Ошибка после " + PointCountAfterText(count) + ": " + fault;
        return "Ошибка: " + fault;
    case TRunOutcome::Refused:
        break;
    }
    return "Ошибка: " + fault;
}

std::string FailedStartLine(const std::string& message) { return "Ошибка: " + SentenceText(message); }

std::string NoThreadText(int error) { return "Не удалось запустить поток: " + SystemReason(error); }
