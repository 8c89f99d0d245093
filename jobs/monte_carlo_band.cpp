/*
 * Gathers the runs into columns, one per place in the curve, and reduces each column to
 * percentiles. Add files every point under its place and notes the run's raw point count; Curves
 * then builds three curves from the raw columns and three more from the smoothed ones, if there
 * are any. The values are all kept, so memory grows with runs times points.
 */
#include "jobs/monte_carlo_band.h"

#include "jobs/uncertainty_band.h"

#include <map>

const double kBandPercents[3] = {2.5, 50.0, 97.5};

std::string PercentileCurveName(std::size_t which, bool smoothed)
{
    static const char* const names[3] = {"p2.5", "p50", "p97.5"};
    return std::string(smoothed ? "smoothed_" : "") + names[which];
}

void TPercentileBand::AddTo(std::vector<TColumn>& columns, const std::vector<TChartPoint>& points)
{
    // Only grows: after runs of 3 and 5 points there are 5 columns, the last two with a single
    // value, so percentiles there rest on fewer runs.
    if (columns.size() < points.size())
        columns.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        columns[i].Days.push_back(points[i].X);
        columns[i].Values.push_back(points[i].Y);
    }
}

void TPercentileBand::Add(const std::vector<TChartPoint>& points,
                          const std::optional<std::vector<TChartPoint>>& smoothed)
{
    AddTo(raw_, points);
    if (smoothed)
        AddTo(smoothed_, *smoothed);
    counts_.push_back(points.size());
}

std::vector<TCurve> TPercentileBand::CurvesOf(const std::vector<TColumn>& columns, const TOrbitInputs& inputs,
                                              bool smoothed)
{
    std::vector<TCurve> curves;
    for (std::size_t which = 0; which < 3; ++which) {
        TCurve curve{PercentileCurveName(which, smoothed), inputs, smoothed, {}};
        for (const TColumn& column : columns) {
            // The time is the column's 50th percentile whichever curve is built, so p2.5, p50 and
            // p97.5 share their X at each point.
            curve.Points.push_back(
                {NearestRankPercentile(column.Days, 50.0), NearestRankPercentile(column.Values, kBandPercents[which])});
        }
        curves.push_back(std::move(curve));
    }
    return curves;
}

std::vector<TCurve> TPercentileBand::Curves(const TOrbitInputs& inputs) const
{
    std::vector<TCurve> curves = CurvesOf(raw_, inputs, false);
    if (!smoothed_.empty()) {
        for (TCurve& curve : CurvesOf(smoothed_, inputs, true))
            curves.push_back(std::move(curve));
    }
    return curves;
}

std::size_t TPercentileBand::UsualPointCount() const
{
    std::map<std::size_t, std::size_t> runsWith;
    for (std::size_t count : counts_)
        ++runsWith[count];
    std::size_t usual = 0;
    std::size_t most = 0;
    // Ascending counts: of two as common, the smaller.
    for (const auto& [count, runs] : runsWith) {
        // Strictly greater, so a tie keeps the count met first: 216, 215, 216, 215 give 215. With
        // no runs the result is 0.
        if (runs > most) {
            usual = count;
            most = runs;
        }
    }
    return usual;
}

std::size_t TPercentileBand::RunsWithOtherCount() const
{
    // Taken once before the loop, since each call counts through all the runs.
    const std::size_t usual = UsualPointCount();
    std::size_t other = 0;
    for (std::size_t count : counts_)
        other += count != usual ? 1 : 0;
    return other;
}

std::string OtherCountLine(const TPercentileBand& band)
{
    const std::size_t other = band.RunsWithOtherCount();
    if (other == 0)
        return "";
    return "прогонов с другим числом точек: " + std::to_string(other) + " из " + std::to_string(band.Runs()) +
           " (у остальных " + std::to_string(band.UsualPointCount()) +
           "); процентили в каждой точке — по прогонам, где она есть";
}
