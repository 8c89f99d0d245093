#pragma once

// Pairs the points of two curves taken at apsides: each point with the
// other curve's point of the same kind (apocentre or pericentre) nearest in
// time, within a quarter orbit. Pairing by index breaks near e = 0, where
// the two curves may count one or two apsides more or fewer. Marks the
// points where apsides stop meaning anything.

#include "orbit/types.h"

#include <cstddef>
#include <vector>

// A quarter of the nominal orbit's period (about 43,300 s), in days.
constexpr double kQuarterOrbitDays = 43300.0 / 4.0 / 86400.0;

// A quarter of the period of the orbit `inputs` start on, in days, from the
// start's own energy E: a = -mu / (2 E), T = 2 pi sqrt(a^3 / mu). The
// nominal quarter for a start that does not close (no apsides to pair) or
// cannot be formed.
double QuarterPeriodDays(const TOrbitInputs& inputs);

// A run's apsis point k ends at an apocentre for even k: its apsis sign
// starts at +1 (the radius growing) and flips at each point. A smoothed
// curve's point j stands at the raw point j + 1: pass `offset` 1.
std::vector<bool> RunApsisKinds(std::size_t count, std::size_t offset = 0);

struct TPointPair {
    std::size_t Own;   // index in the curve being paired
    std::size_t Other; // index in the other curve
};

struct TPairing {
    std::vector<TPointPair> Pairs; // in the order of the own curve
    std::size_t Unpaired = 0;      // own points without a partner
};

// Pairs `own` (kinds `ownApocentre`) with `other` (kinds `otherApocentre`),
// within `quarterDays` either side.
TPairing PairApsides(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                     const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre,
                     double quarterDays = kQuarterOrbitDays);

// Pairs two curves sampled at the same instants, index by index; the
// longer one's extra points are unpaired.
TPairing PairByIndex(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other);

// Below this eccentricity at an apsis, the apsis is the noise of a circle.
constexpr double kLeastApsisEccentricity = 1e-4;

// The half-sum points of `apsides` whose two apsides are no apocentre and
// pericentre of one revolution: less than a quarter period or more than
// three quarters apart (the first point's partner is the start, t = 0).
// Such are a start apsis paired with itself, an apsis found a few steps
// after a circular start, and a jump where the apsis line turns over.
std::vector<bool> UnpairedHalfSums(const std::vector<TChartPoint>& apsides, double quarterDays);

// The marks of a three-point smoothing of marked points: point j when any
// of raw j, j + 1, j + 2 is marked.
std::vector<bool> SmoothedMarks(const std::vector<bool>& raw);

// The marks of a curve made of `pairing`'s pairs: where either point is marked.
std::vector<bool> PairMarks(const TPairing& pairing, const std::vector<bool>& own, const std::vector<bool>& other);

// `marks` as a record holds them: empty when nothing is marked.
std::vector<bool> RecordedMarks(std::vector<bool> marks);
