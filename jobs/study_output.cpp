#include "jobs/study_output.h"

#include "jobs/smoothed_curve.h"
#include "text/csv_fields.h"
#include "text/russian_words.h"

#include <utility>

std::string RunCurveName(const std::string& suffix) { return "run" + suffix; }

std::string SmoothedCurveName(const std::string& suffix) { return "smoothed" + suffix; }

std::string KeptCurveCsvName(std::size_t place) { return "kept" + std::to_string(place); }

TStudyRecord StudyRecord(TRunRecord record, const TStudyOptions& options)
{
    TStudyRecord study;
    study.Record = std::move(record);
    if (options.Smoothed)
        study.Smoothed = SmoothedCurve(study.Record);
    const TRunRecord& run = study.Record;
    study.Summary = SummarizeRun(run.Inputs, run.Outcome, run.Message, run.Points,
                                 study.Smoothed ? &*study.Smoothed : nullptr);
    return study;
}

std::vector<TCurve> StudyCurves(const TStudyRecord& study, const std::string& suffix)
{
    const TRunRecord& record = study.Record;
    std::vector<TCurve> curves{TCurve{RunCurveName(suffix), record.Inputs, false, record.Points}};
    if (study.Smoothed)
        curves.push_back(TCurve{SmoothedCurveName(suffix), record.Inputs, true, *study.Smoothed});
    return curves;
}

std::string StudySummaryHeader(const TStudyOptions& options) { return SummaryCsvHeader(options.Smoothed); }

std::string StudySummaryRow(std::size_t number, const TStudyRecord& study, const TStudyOptions& options)
{
    return SummaryCsvRow(number, study.Summary, options.Smoothed);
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
