/*
 * Turns a run's record into CSV text, either one summary row or its curves, and into a one-line
 * failure report. The header and the rows branch on the same option, so both must be given the
 * same options.
 */
#include "cli/record_text.h"

#include "jobs/record_summary.h"
#include "jobs/smoothed_curve.h"
#include "text/csv_fields.h"
#include "text/curve_csv.h"
#include "text/run_summary.h"

#include <optional>
#include <vector>

std::string OutputHeader(const TCliOptions& options)
{
    return options.Summary ? SummaryCsvHeader(options.Smooth) : CurveCsvHeader();
}

std::string RecordRows(std::size_t index, const TRunRecord& record, const TCliOptions& options)
{
    // Empty when smoothing is off or gives no curve; the summary then gets a null pointer, and the
    // curve output has the raw rows alone.
    const std::optional<std::vector<TChartPoint>> smoothed =
        options.Smooth ? SmoothedCurve(record) : std::nullopt;
    const std::size_t number = index + 1;
    if (options.Summary) {
        return SummaryCsvRow(number, RecordSummary(record, smoothed ? &*smoothed : nullptr), options.Smooth);
    }
    // Index 4 of a sweep gives the names run5 and smoothed5; outside a sweep they carry no number.
    const std::string suffix = options.Swept ? std::to_string(number) : "";
    std::string rows = CurveCsvRows(TCurve{"run" + suffix, record.Inputs, false, record.Points});
    if (smoothed)
        rows += CurveCsvRows(TCurve{"smoothed" + suffix, record.Inputs, true, *smoothed});
    return rows;
}

std::string FailureLine(std::size_t index, const TRunRecord& record)
{
    if (record.Outcome != TRunOutcome::Faulted && record.Outcome != TRunOutcome::Refused)
        return "";
    const TOrbitInputs& inputs = record.Inputs;
    return "прогон " + std::to_string(index + 1) + " (e=" + CsvNumber(inputs.Eccentricity) +
           " dt=" + CsvNumber(inputs.Step) + " phi0=" + CsvNumber(inputs.StartAngle) +
           " dv=" + CsvNumber(inputs.VelocityIncrement) + " drift=" + DriftName(inputs.DriftOn) + "): " +
           (record.Outcome == TRunOutcome::Faulted ? "сбой: " : "отказ: ") + record.Message;
}
