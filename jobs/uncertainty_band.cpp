#include "jobs/uncertainty_band.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

double LinearBandHalfWidth(const TTangents& tangents, const TInputSigmas& sigmas)
{
    double sumOfSquares = 0.0;
    for (int i = 0; i < kSensitivityInputs; ++i) {
        // An input without a sigma adds nothing, even where its derivative is undefined.
        if (sigmas.Of[i] == 0.0)
            continue;
        const double term = tangents.By[i] * sigmas.Of[i];
        sumOfSquares = sumOfSquares + term * term;
    }
    return std::sqrt(sumOfSquares);
}

double NearestRankPercentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto nanLast = [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; };
    std::sort(values.begin(), values.end(), nanLast);
    // p n first, then / 100: 2.5 and 97.5 of 1000 runs give ranks 25 and 975 exactly.
    const double rank = std::ceil(percent * static_cast<double>(values.size()) / 100.0);
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}
