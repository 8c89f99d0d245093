#pragma once

// The percentile band of a Monte Carlo study: at each point of a curve, the
// 2.5th, 50th and 97.5th percentiles of its value across the runs. Points
// are matched by their place in the curve: the n-th apsis of every run (its
// half-sum), the n-th radius sample (whose time no drawn input moves, as
// the step is not drawn).

#include "orbit/types.h"
#include "text/curve_csv.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The percentiles a band gives, in the order of its curves.
extern const double kBandPercents[3];

// "p2.5", "p50", "p97.5", or with "smoothed_" before them.
std::string PercentileCurveName(std::size_t which, bool smoothed);

// The runs' curves gathered point by point.
class TPercentileBand {
public:
    // Adds one run's points: its own curve and its smoothed one, if any.
    void Add(const std::vector<TChartPoint>& points, const std::optional<std::vector<TChartPoint>>& smoothed);

    // The band's curves for inputs `inputs`: p2.5, p50, p97.5, then the
    // smoothed ones if any run had a smoothed curve. Each point stands at
    // the median of the runs' times of that point.
    std::vector<TCurve> Curves(const TOrbitInputs& inputs) const;

    // The number of points most runs have, and how many runs have another number.
    std::size_t UsualPointCount() const;
    std::size_t RunsWithOtherCount() const;
    std::size_t Runs() const { return counts_.size(); }

private:
    struct TColumn {
        std::vector<double> Days;
        std::vector<double> Values;
    };
    static void AddTo(std::vector<TColumn>& columns, const std::vector<TChartPoint>& points);
    static std::vector<TCurve> CurvesOf(const std::vector<TColumn>& columns, const TOrbitInputs& inputs,
                                        bool smoothed);

    std::vector<TColumn> raw_;
    std::vector<TColumn> smoothed_;
    std::vector<std::size_t> counts_; // every run's number of points, in the order added
};

// The line that says how many runs had a number of points other than most
// runs, e.g. "прогонов с другим числом точек: 3 из 1000 (у остальных 216);
// процентили в каждой точке — по прогонам, где она есть"; empty when none did.
std::string OtherCountLine(const TPercentileBand& band);
