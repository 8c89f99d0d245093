#pragma once

// A run of the scheme that samples a - r at chosen step indices instead of
// the radius mode's own rule, so that a run at dt/2 can be read at the very
// instants of a run at dt (step index 2 I for index I).

#include "orbit/integrator.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/types.h"

#include <cstdint>
#include <vector>

// The first K with K dt == 1000 s exactly in extended precision, where the
// radius mode samples first; 0 when no whole K lands on it (dt 3, say),
// and for a step that is not positive and finite.
std::int32_t FirstRadiusSampleStep(double dt);

// Steps some of whose multiples land on 1000 s exactly.
constexpr double kStepsLandingOnSamples[] = {0.5, 1.0, 2.0, 2.5, 4.0, 5.0, 8.0};

// The step indices at which the radius mode samples a run at step `dt`
// until the run's end: K0 with K0 dt == 1000 exactly, then every K0 + 1
// steps. None when no whole K0 lands on 1000 s.
std::vector<std::int32_t> RadiusSampleSteps(double dt);

// Runs `inputs` as RunFromStart does, whatever its mode, appending
// (I dt / 86400, a - r) after each step I listed in `stepIndices`
// (ascending). Ends after the last listed step or at the run's end time,
// whichever comes first. Refuses a step and throws faults as RunFromStart.
// Returns false when `progress` stopped it.
bool RunSampledAtSteps(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                       const std::vector<std::int32_t>& stepIndices, TPointSeries& series1,
                       const TRunProgress& progress = {});
