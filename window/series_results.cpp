/*
 * Turns run records into results and renders a whole series as summary rows and named curves. Both
 * renderings walk the results by sweep index, skip the empty entries and number by index + 1, so a
 * run's row and its curves carry the same number even when other runs are missing.
 */
#include "window/series_results.h"

#include "jobs/record_summary.h"
#include "jobs/smoothed_curve.h"

#include <cstddef>
#include <utility>

TSeriesResult SeriesResult(TRunRecord&& record, bool withSmoothed)
{
    TSeriesResult result;
    result.Record = std::move(record);
    if (withSmoothed)
        result.Smoothed = SmoothedCurve(result.Record);
    // Reads the stored record, because `record` has been moved from; a null pointer stands for no
    // smoothed curve.
    result.Summary = RecordSummary(result.Record, result.Smoothed ? &*result.Smoothed : nullptr);
    return result;
}

std::string SeriesSummaryCsv(const TSeriesResults& results, bool withSmoothed)
{
    std::string csv = SummaryCsvHeader(withSmoothed);
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i])
            csv += SummaryCsvRow(i + 1, results[i]->Summary, withSmoothed);
    }
    return csv;
}

std::vector<TCurve> SeriesCurves(const TSeriesResults& results)
{
    std::vector<TCurve> curves;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i])
            continue;
        const TRunRecord& record = results[i]->Record;
        const std::string number = std::to_string(i + 1);
        curves.push_back(TCurve{"run" + number, record.Inputs, false, record.Points});
        if (results[i]->Smoothed)
            curves.push_back(TCurve{"smoothed" + number, record.Inputs, true, *results[i]->Smoothed});
    }
    return curves;
}
