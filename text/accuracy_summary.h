#pragma once

// The summary figures that tell how true a run's curves are (their
// columns: text/summary_columns.h). A figure that does not exist is empty.

#include "orbit/types.h"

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
    std::string Note; // empty, or why a figure fell short
};

// The largest |Y| of `points`; none for no point.
std::optional<double> LargestMagnitude(const std::vector<TChartPoint>& points);
