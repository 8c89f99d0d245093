#pragma once

#include "orbit/types.h"

#include <vector>

// An ordered list of chart points, ascending in X. The core reaches the
// chart only through this: count, clear, append, read back.
class TPointSeries {
public:
    virtual ~TPointSeries() = default;

    virtual int Count() const = 0;
    virtual void Clear() = 0;
    // Adds a point at its place in X order (after any equal X).
    virtual void Append(double x, double y) = 0;
    // Read a point by zero-based index; outside 0..Count()-1 throws TListIndexError.
    virtual double X(int index) const = 0;
    virtual double Y(int index) const = 0;
};

// A series kept in memory, for runs without a window.
class TMemorySeries : public TPointSeries {
public:
    int Count() const override;
    void Clear() override;
    void Append(double x, double y) override;
    double X(int index) const override;
    double Y(int index) const override;

    const std::vector<TChartPoint>& Points() const { return points_; }

private:
    const TChartPoint& At(int index) const;

    std::vector<TChartPoint> points_;
};
