/*
 * Combines two curves point by point along a pairing made beforehand, giving one output point per
 * pair in the pairing's order. Unpaired points drop out, and the pair's indices are used
 * unchecked, so the pairing must have been made for these very curves.
 */
#include "jobs/step_error.h"

std::vector<TChartPoint> DoubledDifferences(const std::vector<TChartPoint>& own,
                                            const std::vector<TChartPoint>& other, const TPairing& pairing)
{
    // Values 10 and 7 differ by 3 and give 6 here; the time stays the own point's.
    std::vector<TChartPoint> curve = Differences(own, other, pairing);
    for (TChartPoint& point : curve)
        point.Y = 2.0 * point.Y;
    return curve;
}

std::vector<TChartPoint> Differences(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                                     const TPairing& pairing)
{
    std::vector<TChartPoint> curve;
    curve.reserve(pairing.Pairs.size());
    for (const TPointPair& pair : pairing.Pairs) {
        const double difference = own[pair.Own].Y - other[pair.Other].Y;
        curve.push_back({own[pair.Own].X, difference});
    }
    return curve;
}

std::vector<TChartPoint> LocatedStepErrors(const std::vector<TChartPoint>& grid, const std::vector<TChartPoint>& located,
                                           const std::vector<TChartPoint>& otherLocated, const TPairing& pairing)
{
    std::vector<TChartPoint> curve;
    curve.reserve(pairing.Pairs.size());
    for (const TPointPair& pair : pairing.Pairs) {
        // Grid 10, located 9 and other located 8.5 give a jitter of 1 and a halving of 0.5, so the
        // error is 1 + 2 * 0.5 = 2.
        const double jitter = grid[pair.Own].Y - located[pair.Own].Y;
        const double halving = located[pair.Own].Y - otherLocated[pair.Other].Y;
        curve.push_back({grid[pair.Own].X, jitter + 2.0 * halving});
    }
    return curve;
}

std::vector<TChartPoint> Extrapolated(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& half,
                                      const TPairing& pairing)
{
    std::vector<TChartPoint> curve;
    curve.reserve(pairing.Pairs.size());
    for (const TPointPair& pair : pairing.Pairs) {
        const TChartPoint& at = own[pair.Own];
        const TChartPoint& halfAt = half[pair.Other];
        // Own (100, 10) and half (98, 8) give (96, 6).
        curve.push_back({2.0 * halfAt.X - at.X, 2.0 * halfAt.Y - at.Y});
    }
    return curve;
}
