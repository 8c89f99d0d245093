#pragma once

// The semi-axis evolution of a run's record, as the window's smoothing makes it.

#include "jobs/run_record.h"

#include <optional>
#include <vector>

// The three-point smoothing of `record`'s points when the run allows it (a
// half-sum-of-apsides run that reached its end) and holds at least three
// points; otherwise no curve.
std::optional<std::vector<TChartPoint>> SmoothedCurve(const TRunRecord& record);
