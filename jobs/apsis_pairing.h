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
    // Empty, or a flag per pair: paired across a turned-over apsis line.
    std::vector<bool> Turned;
};

// Pairs `own` (kinds `ownApocentre`) with `other` (kinds `otherApocentre`),
// within `quarterDays` either side.
TPairing PairApsides(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                     const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre,
                     double quarterDays = kQuarterOrbitDays);

// PairApsides, and then each own point left without a partner of its kind
// paired with the other curve's point of either kind nearest in time
// within `quarterDays`: where one curve's apsis line turned over and the
// other's did not, an apocentre of one stands where the other has a
// pericentre. Such pairs are flagged in Turned.
TPairing PairApsidesAcrossTurns(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                                const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre,
                                double quarterDays = kQuarterOrbitDays);

// Pairs two curves sampled at the same instants, index by index; the
// longer one's extra points are unpaired.
TPairing PairByIndex(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other);

// Below this eccentricity at an apsis, the apsis is the noise of a circle.
constexpr double kLeastApsisEccentricity = 1e-8;

// An apsis means nothing where the eccentricity is below this share of its
// change over half an orbit: the apsis line turns fast there, and which
// point is an apsis is the noise of that turn. Where the line barely turns
// (sin of the drift's phase near 0) a small eccentricity still holds still
// and its apsides stay sound. Tuned at e 1e-4, phi0 1.57 and 3.14.
constexpr double kFadingEccentricityShare = 1.5;

// The eccentricity at each apsis of a curve from its radius and the radius
// of the apsis before it (`startRadius` before the first):
// |R_k - R_k-1| / (R_k + R_k-1).
std::vector<double> ApsisEccentricities(const std::vector<long double>& radii, double startRadius);

// The apsides whose eccentricity e_k is below kFadingEccentricityShare times
// its change over half an orbit, the larger of |e_k - e_k-1| and
// |e_k+1 - e_k|, or below kLeastApsisEccentricity; a NaN too. A neighbour
// flagged in `ignored` (a half-sum of no revolution, whose eccentricity is
// an artefact) gives no change; `ignored` is empty or has a flag per apsis.
std::vector<bool> FadingApsides(const std::vector<double>& eccentricities, const std::vector<bool>& ignored = {});

// The half-sum points of `apsides` whose two apsides are no apocentre and
// pericentre of one revolution: less than a quarter period or more than
// three quarters apart (the first point's partner is the start, t = 0).
// Such are a start apsis paired with itself, an apsis found a few steps
// after a circular start, and a jump where the apsis line turns over.
std::vector<bool> UnpairedHalfSums(const std::vector<TChartPoint>& apsides, double quarterDays);

// The marks of a three-point smoothing of marked points: point j when any
// of raw j, j + 1, j + 2 is marked.
std::vector<bool> SmoothedMarks(const std::vector<bool>& raw);

// The marks of a curve made of `pairing`'s pairs: where either point is
// marked, or the pair crosses a turned-over apsis line.
std::vector<bool> PairMarks(const TPairing& pairing, const std::vector<bool>& own, const std::vector<bool>& other);

// `marks` as a record holds them: empty when nothing is marked.
std::vector<bool> RecordedMarks(std::vector<bool> marks);
