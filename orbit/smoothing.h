#pragma once

// The three-point smoothing of a half-sum-of-apsides series: weights 1/4,
// 1/2, 1/4 cancel the alternation between the apocentre and pericentre
// families and leave the slow evolution of the semi-major axis.

#include "orbit/point_series.h"

#include <vector>

// Replaces the n points of `series1` by n - 2 smoothed points in `series2`,
// which is emptied first; `series1` ends empty. `smoothX` and `smoothY` are
// the work arrays: emptied, then n - 2 long, holding the result. With fewer
// than three points it throws (TRangeError for n < 2, TListIndexError(2)
// for n = 2) and `series1` keeps its points.
void SmoothApsisSeries(TPointSeries& series1, TPointSeries& series2, std::vector<double>& smoothX,
                       std::vector<double>& smoothY);
