#pragma once

// The step-halving estimate of a run's own error: the scheme is first
// order, so y(dt) - y(dt/2) is half the error of y(dt), and
// err = 2 (y(dt) - y(dt/2)) estimates it, signed.

#include "jobs/apsis_pairing.h"
#include "orbit/types.h"

#include <vector>

// Per pair, at the own point's time: 2 (own - other), in double arithmetic.
std::vector<TChartPoint> DoubledDifferences(const std::vector<TChartPoint>& own,
                                            const std::vector<TChartPoint>& other, const TPairing& pairing);

// Per pair, at the own point's time: own - other.
std::vector<TChartPoint> Differences(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                                     const TPairing& pairing);
