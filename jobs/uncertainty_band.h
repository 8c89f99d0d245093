#pragma once

// Bands around a curve: the linear one from its derivatives and the inputs'
// sigmas, and percentiles across the runs of a Monte Carlo study.

#include "orbit/tangent_step.h"
#include "text/sigma_text.h"

#include <vector>

// The half-width of the linear 1-sigma band of a point with derivatives
// `tangents`, for independent normal inputs: sqrt(sum of (d_i sigma_i)^2).
double LinearBandHalfWidth(const TTangents& tangents, const TInputSigmas& sigmas);

// The p-th percentile (0 < p <= 100) of `values` by the nearest rank: the
// value of rank ceil(p n / 100) (from 1) in ascending order, so always one
// of the values. NaN for no values; a NaN among them sorts last.
double NearestRankPercentile(std::vector<double> values, double percent);
