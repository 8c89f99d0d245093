#pragma once

// The step-halving estimate of a run's own error: the scheme is first
// order, so y(dt) - y(dt/2) is half the error of y(dt), and
// err = 2 (y(dt) - y(dt/2)) estimates it, signed. On apsides the grid
// value carries besides the jitter of a turn seen up to a step late, which
// halving would double: there the estimate is the grid value's distance
// from its located apsis plus the doubled difference of located apsides.

#include "jobs/apsis_pairing.h"
#include "orbit/types.h"

#include <vector>

// Per pair, at the own point's time: 2 (own - other), in double arithmetic.
std::vector<TChartPoint> DoubledDifferences(const std::vector<TChartPoint>& own,
                                            const std::vector<TChartPoint>& other, const TPairing& pairing);

// Per pair, at the own point's time: own - other.
std::vector<TChartPoint> Differences(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                                     const TPairing& pairing);

// Per pair of located points (`pairing` pairs `located` with
// `otherLocated`), at the own grid point's time:
//   (grid - located) + 2 (located - otherLocated).
// `grid` and `located` hold a point per apsis, index for index.
std::vector<TChartPoint> LocatedStepErrors(const std::vector<TChartPoint>& grid, const std::vector<TChartPoint>& located,
                                           const std::vector<TChartPoint>& otherLocated, const TPairing& pairing);

// Per pair, the extrapolation to a vanishing step of a first-order value
// known at dt (`own`) and dt/2 (`half`): 2 half - own, in time and value.
std::vector<TChartPoint> Extrapolated(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& half,
                                      const TPairing& pairing);
