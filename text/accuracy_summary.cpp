#include "text/accuracy_summary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

TRobustFigures RobustMagnitudes(const std::vector<TChartPoint>& points, const std::vector<bool>& marked)
{
    std::vector<double> sizes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i >= marked.size() || !marked[i])
            sizes.push_back(std::fabs(points[i].Y));
    }
    if (sizes.empty())
        return {};
    // NaNs last, so that they count as the largest.
    std::sort(sizes.begin(), sizes.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const std::size_t n = sizes.size();
    const double median = n % 2 == 1 ? sizes[n / 2] : (sizes[n / 2 - 1] + sizes[n / 2]) / 2;
    // ceil(0.95 n) in whole numbers: (95 n + 99) / 100.
    const std::size_t rank = (95 * n + 99) / 100;
    return {median, sizes[rank - 1]};
}
