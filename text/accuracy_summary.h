#pragma once

// The summary figures that tell how true a run's curves are (their
// columns: text/summary_columns.h). A figure that does not exist is empty.

#include "orbit/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TAccuracySummary {
    std::optional<double> ErrorMax;   // the largest |err| of the raw points
    std::optional<double> ErrorSlope; // the least-squares slope of the error curve, m/day
    std::optional<double> SmoothedErrorMax;
    std::optional<double> SmoothedErrorSlope;
    std::optional<double> ReferenceMaxDeviation; // the largest |run - reference| over paired points
    std::optional<double> SmoothedReferenceMaxDeviation;
    // The self-check: max|y(dt) - y(dt/2)| / max|y(dt/2) - y(dt/4)|, about 2
    // where the step is in the first-order regime.
    std::optional<double> ErrorCheckRatio;
    std::optional<double> SmoothedErrorCheckRatio;
    std::string Note; // empty, or why a figure fell short: NoteParts joined by "; "
    std::vector<std::string> NoteParts; // the note's parts, the most serious first
    // Beside each largest figure, the median and the 95th percentile of the
    // same magnitudes, without the points marked as artefacts.
    std::optional<double> ErrorMedian;
    std::optional<double> ErrorP95;
    std::optional<double> SmoothedErrorMedian;
    std::optional<double> SmoothedErrorP95;
    std::optional<double> ReferenceMedianDeviation;
    std::optional<double> ReferenceP95Deviation;
    std::optional<double> SmoothedReferenceMedianDeviation;
    std::optional<double> SmoothedReferenceP95Deviation;
    // The reference's own figures: its mean osculating semi-major axis minus
    // the nominal a, and the least-squares slope of that axis, m/day.
    std::optional<double> ReferenceMeanAxisOffset;
    std::optional<double> ReferenceAxisSlope;
    // Run points (raw and smoothed) without a reference point.
    std::optional<std::size_t> ReferenceUnpaired;
    // The smoothed curve extrapolated to a vanishing step: its last value
    // minus its first, m, and its least-squares slope, m/day.
    std::optional<double> ExtrapolatedChange;
    std::optional<double> ExtrapolatedSlope;
};

// The median and the 95th percentile of a set of magnitudes.
struct TRobustFigures {
    std::optional<double> Median;
    std::optional<double> P95;
};

// The largest |Y| of `points`; none for no point.
std::optional<double> LargestMagnitude(const std::vector<TChartPoint>& points);

// The median of |Y| over `points` (the mean of the middle two for an even
// count) and its 95th percentile by nearest rank (the ceil(0.95 n)-th
// smallest), leaving out each point whose flag in `marked` is set; `marked`
// is empty (nothing marked) or has a flag per point. A NaN counts as the
// largest. None when no point is left.
TRobustFigures RobustMagnitudes(const std::vector<TChartPoint>& points, const std::vector<bool>& marked = {});
