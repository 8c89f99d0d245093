#pragma once

// A run with its derivatives: the tangent-linear pass beside a calculation
// run. It takes the run's own steps (bit for bit) and keeps, for every
// point the run can plot, the point and its derivatives with respect to e,
// phi0, dV and the drift amplitude (as D d/dD).

#include "orbit/run.h"
#include "orbit/tangent_step.h"
#include "orbit/types.h"

#include <cstdint>
#include <vector>

// A radius sample a - r after a step where K dt is 1000 s, as the radius
// mode takes it, with its derivatives in metres per unit of each input.
struct TSampleSensitivity {
    std::int32_t StepIndex = 0;
    double Days = 0.0;
    double Value = 0.0; // a - r, m
    TTangents Tangents;
};

// The radius and radial speed after one step, with their derivatives.
struct TTurnState {
    double Radius = 0.0;      // m
    double RadialSpeed = 0.0; // m/s
    TTangents RadiusTangents;
    TTangents RadialSpeedTangents;
};

// An apsis at step k of the grid, as the half-sum modes find it: its
// radius is the one at step k, its time k dt (a grid time, which no small
// change of an input moves). Around holds the states at k - 1, k and k + 1,
// from which an apsis located between steps and its derivatives follow.
struct TApsisSensitivity {
    std::int32_t StepIndex = 0; // k
    double Days = 0.0;
    double Radius = 0.0;
    TTangents RadiusTangents;
    double HalfSum = 0.0; // with the previous apsis's radius (r0 before the first)
    TTangents HalfSumTangents;
    bool HasStepBefore = false; // false for an apsis at the start, k = 0
    TTurnState Around[3];       // k - 1 (when HasStepBefore), k, k + 1
};

struct TSensitivityRecord {
    TTurnState Start; // the state at t = 0, r0 standing in before the first apsis
    std::vector<TSampleSensitivity> RadiusSamples;
    std::vector<TApsisSensitivity> Apsides;
};

// Runs `inputs` as RunCalculation does, in one pass with its derivatives,
// whatever the mode: the radius samples and the grid apsides with their
// half-sums, each with its derivatives. Refuses a step and throws faults as
// RunCalculation. Returns false when `progress` stopped the run.
bool RunSensitivities(const TOrbitInputs& inputs, TSensitivityRecord& record, const TRunProgress& progress = {});
