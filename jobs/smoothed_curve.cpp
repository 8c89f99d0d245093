#include "jobs/smoothed_curve.h"

#include "orbit/float_faults.h"
#include "orbit/point_series.h"
#include "orbit/smoothing.h"

std::optional<std::vector<TChartPoint>> SmoothedCurve(const TRunRecord& record)
{
    if (!record.SmoothingAllowed || record.Points.size() < 3)
        return std::nullopt;
    // The same bits on any thread, whatever its floating-point settings.
    fpfault::TFpuSession fpu;
    TMemorySeries raw;
    for (const TChartPoint& point : record.Points)
        raw.Append(point.X, point.Y);
    TMemorySeries smoothed;
    std::vector<double> smoothX;
    std::vector<double> smoothY;
    SmoothApsisSeries(raw, smoothed, smoothX, smoothY);
    return smoothed.Points();
}
