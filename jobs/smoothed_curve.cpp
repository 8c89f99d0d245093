/*
 * Derives the smoothed and located variants of a run's curve, giving no curve where the record
 * does not allow one. Smoothing a record checks its permission first and then goes through
 * SmoothedPoints, which also serves the located half-sums.
 */
#include "jobs/smoothed_curve.h"

#include "orbit/float_faults.h"
#include "orbit/located_apsis.h"
#include "orbit/point_series.h"
#include "orbit/smoothing.h"

std::optional<std::vector<TChartPoint>> SmoothedCurve(const TRunRecord& record)
{
    if (!record.SmoothingAllowed)
        return std::nullopt;
    return SmoothedPoints(record.Points);
}

std::optional<std::vector<TChartPoint>> SmoothedPoints(const std::vector<TChartPoint>& points)
{
    if (points.size() < 3)
        return std::nullopt;
    // The same bits on any thread, whatever its floating-point settings.
    fpfault::TFpuSession fpu;
    TMemorySeries raw;
    for (const TChartPoint& point : points)
        raw.Append(point.X, point.Y);
    TMemorySeries smoothed;
    std::vector<double> smoothX;
    std::vector<double> smoothY;
    SmoothApsisSeries(raw, smoothed, smoothX, smoothY);
    return smoothed.Points();
}

std::optional<std::vector<TChartPoint>> LocatedCurve(const TRunRecord& record)
{
    // Located apsides are matched to points by index, so unequal counts give no curve.
    if (record.Inputs.Mode == pmAxisMinusRadius || record.Located.size() != record.Points.size())
        return std::nullopt;
    fpfault::TFpuSession fpu;
    return LocatedHalfSums(record.Located, record.StartRadius, record.Inputs.Mode,
                           MakeRunConstants(record.Inputs.DriftOn));
}

std::optional<std::vector<TChartPoint>> SmoothedLocatedCurve(const TRunRecord& record)
{
    // Permission is checked before the half-sums are computed; LocatedCurve itself does not look
    // at it, and may give a curve too short to smooth.
    if (!record.SmoothingAllowed)
        return std::nullopt;
    const auto located = LocatedCurve(record);
    return located ? SmoothedPoints(*located) : std::nullopt;
}
