#include "jobs/apsis_pairing.h"

#include <cmath>

std::vector<bool> RunApsisKinds(std::size_t count, std::size_t offset)
{
    std::vector<bool> apocentre(count);
    for (std::size_t k = 0; k < count; ++k)
        apocentre[k] = (k + offset) % 2 == 0;
    return apocentre;
}

TPairing PairApsides(const std::vector<TChartPoint>& own, const std::vector<bool>& ownApocentre,
                     const std::vector<TChartPoint>& other, const std::vector<bool>& otherApocentre)
{
    TPairing pairing;
    // Both curves ascend in time: the search for the nearest starts where the last one ended.
    std::size_t from = 0;
    for (std::size_t k = 0; k < own.size(); ++k) {
        const double day = own[k].X;
        while (from < other.size() && other[from].X < day - kQuarterOrbitDays)
            ++from;
        bool found = false;
        std::size_t best = 0;
        double bestDistance = 0.0;
        for (std::size_t j = from; j < other.size() && other[j].X <= day + kQuarterOrbitDays; ++j) {
            const double distance = std::fabs(other[j].X - day);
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

TPairing PairByIndex(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other)
{
    TPairing pairing;
    const std::size_t common = own.size() < other.size() ? own.size() : other.size();
    for (std::size_t k = 0; k < common; ++k)
        pairing.Pairs.push_back({k, k});
    pairing.Unpaired = own.size() - common;
    return pairing;
}
