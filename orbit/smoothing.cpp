#include "orbit/smoothing.h"

#include "orbit/errors.h"

void SmoothApsisSeries(TPointSeries& series1, TPointSeries& series2, std::vector<double>& smoothX,
                       std::vector<double>& smoothY)
{
    const int n = series1.Count();
    smoothX.clear();
    smoothY.clear();
    if (n - 2 < 0)
        throw TRangeError();
    smoothX.resize(static_cast<std::size_t>(n - 2));
    smoothY.resize(static_cast<std::size_t>(n - 2));

    // Emptied whatever it holds, so no point of an earlier curve mixes in.
    series2.Clear();

    // The test comes after the body: with two points the first pass reads
    // past the end and fails.
    int j = 1;
    do {
        const long double next = series1.Y(j + 1);
        const long double prev = series1.Y(j - 1);
        const long double middle = series1.Y(j);
        smoothY[static_cast<std::size_t>(j - 1)] = static_cast<double>(((next + prev) / 2.0L + middle) / 2.0L);
        smoothX[static_cast<std::size_t>(j - 1)] = series1.X(j);
        ++j;
    } while (j < n - 1);

    series1.Clear();
    for (std::size_t k = 0; k < smoothX.size(); ++k)
        series2.Append(smoothX[k], smoothY[k]);
}
