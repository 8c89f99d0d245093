#pragma once

// Pairs the points of two curves taken at apsides: each point with the
// other curve's point of the same kind (apocentre or pericentre) nearest in
// time, within a quarter orbit. Pairing by index breaks near e = 0, where
// the two curves may count one or two apsides more or fewer.

#include "orbit/types.h"

#include <cstddef>
#include <vector>

// A quarter of the orbit's period (about 43,300 s), in days.
constexpr double kQuarterOrbitDays = 43300.0 / 4.0 / 86400.0;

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

// Pairs `own` (kinds `ownApocentre`) with `other` (kinds `otherApocentre`).
TPairing PairApsides(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                     const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre);

// Pairs two curves sampled at the same instants, index by index; the
// longer one's extra points are unpaired.
TPairing PairByIndex(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other);
