#pragma once

// The summary columns that tell how true a run's curves are, appended
// after a run's own:
//   with the estimate: error_max_m,error_slope_m_per_day and, smoothed,
//     smoothed_error_max_m,smoothed_error_slope_m_per_day;
//   with the reference: reference_max_dev_m and, smoothed,
//     smoothed_reference_max_dev_m;
//   with either: accuracy_note, always quoted.
// A figure that does not exist is an empty field.

#include "orbit/types.h"

#include <optional>
#include <string>
#include <vector>

// Which columns there are.
struct TAccuracyColumns {
    bool StepError = false;
    bool Reference = false;
    bool Smoothed = false;
};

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

// "" when `columns` has neither the estimate nor the reference; else
// the columns, each after a comma.
std::string AccuracyCsvHeader(const TAccuracyColumns& columns);
std::string AccuracyCsvFields(const TAccuracySummary& summary, const TAccuracyColumns& columns);
