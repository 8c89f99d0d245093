/*
 * Subtracts one run's values from another's at paired points, giving one output point per pair in
 * the pairing's order; the doubled form scales that result.
 */
#include "jobs/step_error.h"

std::vector<TChartPoint> DoubledDifferences(const std::vector<TChartPoint>& own,
                                            const std::vector<TChartPoint>& other, const TPairing& pairing)
{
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
        // Indices are not checked here, so `pairing` must fit these two vectors in this order.
        // Values 10 and 7 give 3, doubled 6.
        const double difference = own[pair.Own].Y - other[pair.Other].Y;
        curve.push_back({own[pair.Own].X, difference});
    }
    return curve;
}
