#include "text/accuracy_summary.h"

#include <cmath>

std::optional<double> LargestMagnitude(const std::vector<TChartPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    double largest = 0.0;
    for (const TChartPoint& point : points) {
        // A NaN is the largest: a figure that hid it would mislead.
        if (!(std::fabs(point.Y) <= largest))
            largest = std::fabs(point.Y);
    }
    return largest;
}
