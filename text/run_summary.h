#pragma once

// The figures of one run, of its points and of its smoothed curve, that
// its line of the summary CSV gives (the columns: text/summary_columns.h).
// A figure that does not exist is empty: with no point, all from the first
// day to the slope; the slope also unless two points have distinct days;
// the smoothed ones when no smoothed curve was given, and the smoothed
// change and slope by the same rules on its points.

#include "orbit/run_outcome.h"
#include "orbit/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// "ok", "fault", "refused" or "stopped".
const char* StatusName(TRunOutcome status);

// The figures of one run. Days are chart X, metres chart Y.
struct TRunSummary {
    TOrbitInputs Inputs;
    TRunOutcome Status = TRunOutcome::Finished;
    std::string Message; // the fault's or the refusal's text
    std::size_t Points = 0;
    std::optional<double> FirstDay; // of the first point in order, as the run appended it
    std::optional<double> LastDay;
    std::optional<double> MinMetres;
    std::optional<double> MaxMetres;
    std::optional<double> MeanMetres;
    std::optional<double> SlopeMetresPerDay;   // least squares, metres against days
    std::optional<std::size_t> SmoothedPoints; // empty without a smoothed curve
    std::optional<double> SmoothedChangeMetres; // last minus first smoothed value
    std::optional<double> SmoothedSlopeMetresPerDay;
};

// The figures of a run's `raw` points and, if given, of its `smoothed` ones.
// Sums go in point order in extended precision, under round to nearest with
// a 64-bit significand whatever the caller's settings, so every thread gets
// the same bits; the caller's floating-point flags are left as found.
//   mean  = (sum of y) / n
//   slope = sum (x - mean x)(y - mean y) / sum (x - mean x)^2, the means
//           taken first, unrounded
// Each result is rounded once to a double. The change is a double subtraction.
TRunSummary SummarizeRun(const TOrbitInputs& inputs, TRunOutcome status, const std::string& message,
                         const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>* smoothed = nullptr);
