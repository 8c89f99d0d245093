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
    std::string Note; // empty, or why a figure fell short
};

// The largest |Y| of `points`; none for no point.
std::optional<double> LargestMagnitude(const std::vector<TChartPoint>& points);
