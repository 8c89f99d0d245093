/*
 * Keeps points sorted by X as they are inserted, so index reads follow X order, and bounds-checks
 * both coordinate reads in one place.
 */
#include "orbit/point_series.h"

#include "orbit/errors.h"

#include <algorithm>

int TMemorySeries::Count() const { return static_cast<int>(points_.size()); }

void TMemorySeries::Clear() { points_.clear(); }

void TMemorySeries::Append(double x, double y)
{
    // Lands past any equal X, so ties keep arrival order: adding 2 to 1, 2, 3 inserts at index 2.
    auto place = std::upper_bound(points_.begin(), points_.end(), x,
                                  [](double key, const TChartPoint& p) { return key < p.X; });
    points_.insert(place, TChartPoint{x, y});
}

double TMemorySeries::X(int index) const { return At(index).X; }

double TMemorySeries::Y(int index) const { return At(index).Y; }

const TChartPoint& TMemorySeries::At(int index) const
{
    if (index < 0 || index >= Count())
        throw TListIndexError(index);
    return points_[static_cast<std::size_t>(index)];
}
