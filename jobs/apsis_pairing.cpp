/*
 * Decides which points of two orbit curves may be compared, and flags those where the comparison
 * means little. A pairing function yields index pairs into the two point lists, and PairMarks then
 * carries each curve's own flags over to those pairs. The flags come from UnpairedHalfSums, which
 * looks at times, and FadingApsides, which looks at the output of ApsisEccentricities. The time
 * window is passed in as a quarter period, which QuarterPeriodDays can derive from the inputs. The
 * functions share no state, but flags and points are matched purely by index, so their order must
 * be kept.
 */
#include "jobs/apsis_pairing.h"

#include "orbit/errors.h"
#include "orbit/float_faults.h"
#include "orbit/integrator.h"

#include <algorithm>
#include <cmath>

double QuarterPeriodDays(const TOrbitInputs& inputs)
{
    fpfault::TFpuSession fpu;
    try {
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TOrbitState start = InitialState(inputs, constants).State;
        const long double mu = constants.GravParam;
        const long double v = start.Speed;
        const long double energy = v * v / 2 - mu / start.Radius;
        // Written as a negation so that a NaN energy also takes the fallback, along with zero or
        // positive energy, where the axis below would be infinite or negative.
        if (!(energy < 0.0L))
            return kQuarterOrbitDays;
        const long double axis = -mu / (2 * energy);
        const long double period = 2 * std::acos(-1.0L) * std::sqrt(axis * axis * axis / mu);
        const double quarter = static_cast<double>(period / 4 / constants.SecondsPerDay);
        return std::isfinite(quarter) && quarter > 0.0 ? quarter : kQuarterOrbitDays;
    } catch (const TOrbitError&) {
        return kQuarterOrbitDays;
    }
}

std::vector<bool> RunApsisKinds(std::size_t count, std::size_t offset)
{
    std::vector<bool> apocentre(count);
    for (std::size_t k = 0; k < count; ++k)
        apocentre[k] = (k + offset) % 2 == 0;
    return apocentre;
}

// Both curves must ascend in time and each kind list must be as long as its curve, since neither
// is checked. Partners are not reserved: two own points may get the same other point.
TPairing PairApsides(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                     const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre,
                     double quarterDays)
{
    TPairing pairing;
    // Both curves ascend in time: the search for the nearest starts where the last one ended.
    std::size_t from = 0;
    for (std::size_t k = 0; k < own.size(); ++k) {
        const double day = own[k].X;
        while (from < other.size() && other[from].X < day - quarterDays)
            ++from;
        bool found = false;
        std::size_t best = 0;
        double bestDistance = 0.0;
        for (std::size_t j = from; j < other.size() && other[j].X <= day + quarterDays; ++j) {
            const double distance = std::fabs(other[j].X - day);
            // The strict comparison gives a tie to the earlier point.
            if (otherApocentre[j] == ownApocentre[k] && (!found || distance < bestDistance)) {
                found = true;
                best = j;
                bestDistance = distance;
            }
        }
        if (found)
            pairing.Pairs.push_back({k, best});
        else
            ++pairing.Unpaired;
    }
    return pairing;
}

TPairing PairApsidesAcrossTurns(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                                const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre,
                                double quarterDays)
{
    const TPairing byKind = PairApsides(own, ownApocentre, other, otherApocentre, quarterDays);
    // Turned stays empty on this path, which PairMarks reads as no pair turned.
    if (byKind.Unpaired == 0)
        return byKind;
    // Either kind stands for both: the second pass finds the nearest point of any kind.
    const std::vector<bool> anyKind(own.size(), true);
    const TPairing byTime = PairApsides(own, anyKind, other, std::vector<bool>(other.size(), true), quarterDays);
    TPairing pairing;
    std::size_t next = 0;
    for (const TPointPair& pair : byTime.Pairs) {
        // Merges the two passes in own order. A point paired by kind keeps that partner and its
        // time-only pair is dropped; the rest have no partner of their kind in the window, so
        // theirs is of the opposite kind.
        while (next < byKind.Pairs.size() && byKind.Pairs[next].Own < pair.Own) {
            pairing.Pairs.push_back(byKind.Pairs[next++]);
            pairing.Turned.push_back(false);
        }
        if (next < byKind.Pairs.size() && byKind.Pairs[next].Own == pair.Own)
            continue;
        pairing.Pairs.push_back(pair);
        pairing.Turned.push_back(true);
    }
    // Kind pairs are added only once a later own point comes up, so the last one may still be
    // waiting here.
    for (; next < byKind.Pairs.size(); ++next) {
        pairing.Pairs.push_back(byKind.Pairs[next]);
        pairing.Turned.push_back(false);
    }
    pairing.Unpaired = own.size() - pairing.Pairs.size();
    return pairing;
}

TPairing PairByIndex(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other)
{
    TPairing pairing;
    const std::size_t common = own.size() < other.size() ? own.size() : other.size();
    for (std::size_t k = 0; k < common; ++k)
        pairing.Pairs.push_back({k, k});
    // Counts own points only: 5 own against 3 other gives 2, and 3 against 5 gives 0.
    pairing.Unpaired = own.size() - common;
    return pairing;
}

std::vector<bool> UnpairedHalfSums(const std::vector<TChartPoint>& apsides, double quarterDays)
{
    std::vector<bool> marks(apsides.size());
    double previous = 0.0;
    for (std::size_t k = 0; k < apsides.size(); ++k) {
        // Half a period apart, within a quarter either way.
        const double apart = apsides[k].X - previous;
        // With a quarter of 0.125 days, gaps from 0.125 to 0.375 pass. The negated test also marks
        // a NaN gap.
        marks[k] = !(std::fabs(apart - 2.0 * quarterDays) <= quarterDays);
        previous = apsides[k].X;
    }
    return marks;
}

std::vector<bool> SmoothedMarks(const std::vector<bool>& raw)
{
    std::vector<bool> marks;
    // Adding 2 to j, rather than subtracting it from the unsigned size, keeps curves of fewer than
    // three points from wrapping round; they give no marks.
    for (std::size_t j = 0; j + 2 < raw.size(); ++j)
        marks.push_back(raw[j] || raw[j + 1] || raw[j + 2]);
    return marks;
}

std::vector<bool> PairMarks(const TPairing& pairing, const std::vector<bool>& own, const std::vector<bool>& other)
{
    std::vector<bool> marks;
    marks.reserve(pairing.Pairs.size());
    for (std::size_t k = 0; k < pairing.Pairs.size(); ++k) {
        const TPointPair& pair = pairing.Pairs[k];
        const bool turned = k < pairing.Turned.size() && pairing.Turned[k];
        marks.push_back(turned || (pair.Own < own.size() && own[pair.Own]) ||
                        (pair.Other < other.size() && other[pair.Other]));
    }
    return marks;
}

std::vector<bool> RecordedMarks(std::vector<bool> marks)
{
    if (std::find(marks.begin(), marks.end(), true) == marks.end())
        marks.clear();
    return marks;
}

std::vector<double> ApsisEccentricities(const std::vector<long double>& radii, double startRadius)
{
    std::vector<double> eccentricities;
    eccentricities.reserve(radii.size());
    long double previous = startRadius;
    for (const long double radius : radii) {
        eccentricities.push_back(static_cast<double>(std::fabs(radius - previous) / (radius + previous)));
        previous = radius;
    }
    return eccentricities;
}

std::vector<bool> FadingApsides(const std::vector<double>& eccentricities, const std::vector<bool>& ignored)
{
    const std::size_t count = eccentricities.size();
    const auto counts = [&](std::size_t k) { return k >= ignored.size() || !ignored[k]; };
    std::vector<bool> marks(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double e = eccentricities[k];
        double change = 0.0;
        if (k > 0 && counts(k - 1))
            change = std::fabs(e - eccentricities[k - 1]);
        if (k + 1 < count && counts(k + 1))
            change = std::fmax(change, std::fabs(eccentricities[k + 1] - e));
        // For e = 1e-4 between neighbours 2e-4 and 1.5e-4, the change is 1e-4 and the threshold
        // 1.5e-4, so the point is marked. With no usable neighbour the change is 0 and only the
        // fixed floor decides.
        marks[k] = !(e >= kFadingEccentricityShare * change) || !(e >= kLeastApsisEccentricity);
    }
    return marks;
}
