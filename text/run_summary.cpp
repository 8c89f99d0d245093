/*
 * Reduces the points of a run, and of its smoothed curve if there is one, to the figures of a
 * TRunSummary. SummarizeRun fills in the inputs and the outcome, then passes the same summary by
 * reference to SummarizeRaw and SummarizeSmoothed inside one floating-point session. Both get
 * their slope from SlopeOf, which centres the points on the means of MeansOf. A figure without a
 * basis is left unset, not zero.
 */
#include "text/run_summary.h"

#include "orbit/float_faults.h"

#include <stdexcept>

namespace {

struct TMeans {
    long double X;
    long double Y;
};

// Assumes at least one point.
TMeans MeansOf(const std::vector<TChartPoint>& points)
{
    long double sumX = 0.0L;
    long double sumY = 0.0L;
    for (const TChartPoint& point : points) {
        sumX += point.X;
        sumY += point.Y;
    }
    const long double n = static_cast<long double>(points.size());
    return {sumX / n, sumY / n};
}

bool HasDistinctDays(const std::vector<TChartPoint>& points)
{
    // Comparing with the first point is enough: if no day differs from it, all are equal. An empty
    // vector skips the loop, so front() is not called on it.
    for (const TChartPoint& point : points) {
        if (point.X != points.front().X)
            return true;
    }
    return false;
}

// The least-squares slope of Y against X about the means.
std::optional<double> SlopeOf(const std::vector<TChartPoint>& points)
{
    // Without two distinct days sumXX would be zero or mere rounding residue, and the division
    // meaningless. This also keeps an empty vector from MeansOf.
    if (!HasDistinctDays(points))
        return std::nullopt;
    const TMeans means = MeansOf(points);
    long double sumXY = 0.0L;
    long double sumXX = 0.0L;
    // Points (0, 1), (1, 3), (2, 5) have means 1 and 3, so sumXY = 2 + 0 + 2 = 4, sumXX = 2 and
    // the slope is 2.
    for (const TChartPoint& point : points) {
        const long double dx = point.X - means.X;
        const long double dy = point.Y - means.Y;
        sumXY += dx * dy;
        sumXX += dx * dx;
    }
    const double slope = static_cast<double>(sumXY / sumXX);
    return slope;
}

void SummarizeRaw(const std::vector<TChartPoint>& raw, TRunSummary& summary)
{
    summary.Points = raw.size();
    if (raw.empty())
        return;
    summary.FirstDay = raw.front().X;
    summary.LastDay = raw.back().X;
    double min = raw.front().Y;
    double max = raw.front().Y;
    for (const TChartPoint& point : raw) {
        if (point.Y < min)
            min = point.Y;
        if (point.Y > max)
            max = point.Y;
    }
    summary.MinMetres = min;
    summary.MaxMetres = max;
    const double mean = static_cast<double>(MeansOf(raw).Y);
    summary.MeanMetres = mean;
    summary.SlopeMetresPerDay = SlopeOf(raw);
}

void SummarizeSmoothed(const std::vector<TChartPoint>& smoothed, TRunSummary& summary)
{
    // Set before the empty check, so a curve that was given but has no points reads 0, unlike one
    // not given.
    summary.SmoothedPoints = smoothed.size();
    if (smoothed.empty())
        return;
    summary.SmoothedChangeMetres = smoothed.back().Y - smoothed.front().Y;
    summary.SmoothedSlopeMetresPerDay = SlopeOf(smoothed);
}

} // namespace

const char* StatusName(TRunOutcome status)
{
    switch (status) {
    case TRunOutcome::Finished:
        return "ok";
    case TRunOutcome::Faulted:
        return "fault";
    case TRunOutcome::Refused:
        return "refused";
    case TRunOutcome::Stopped:
        return "stopped";
    }
    throw std::invalid_argument("no run status " + std::to_string(static_cast<int>(status)));
}

TRunSummary SummarizeRun(const TOrbitInputs& inputs, TRunOutcome status, const std::string& message,
                         const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>* smoothed)
{
    TRunSummary summary;
    summary.Inputs = inputs;
    summary.Status = status;
    summary.Message = message;
    {
        fpfault::TFpuSession fpu;
        SummarizeRaw(raw, summary);
        if (smoothed)
            SummarizeSmoothed(*smoothed, summary);
        // GCC ignores FENV_ACCESS: every result is stored before the caller's
        // environment comes back.
        asm volatile("" : "+m"(summary) : : "memory");
    }
    return summary;
}
