#pragma once

// The semi-axis evolution of a run's record, as the window's smoothing makes it.

#include "jobs/run_record.h"

#include <optional>
#include <vector>

// The three-point smoothing of `record`'s points when the run allows it (a
// half-sum-of-apsides run that reached its end) and holds at least three
// points; otherwise no curve.
std::optional<std::vector<TChartPoint>> SmoothedCurve(const TRunRecord& record);

// The same three-point smoothing of any half-sum points, such as the
// reference's; no curve for fewer than three.
std::optional<std::vector<TChartPoint>> SmoothedPoints(const std::vector<TChartPoint>& points);

// The half-sums of `record`'s located apsides at their located times, one
// per point of the record: none in the radius mode, or when the record
// holds no located apsis for every point.
std::optional<std::vector<TChartPoint>> LocatedCurve(const TRunRecord& record);

// The three-point smoothing of LocatedCurve when the run allows smoothing.
std::optional<std::vector<TChartPoint>> SmoothedLocatedCurve(const TRunRecord& record);
