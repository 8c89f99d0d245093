#pragma once

// The scheme's step carried with its first derivatives with respect to the
// run's inputs: the tangent-linear twin of IntegrateStep. Its values are the
// step's own, bit for bit; the derivatives are in double, formed from the
// values the step computes anyway (the sines and cosines of fsincos,
// 1 + tan^2 for the tangent, ...), so no slow instruction is repeated.

#include "orbit/integrator.h"
#include "orbit/types.h"

#include <cstdint>

// The inputs a run is differentiated by, in this order.
enum TSensitivityInput { siEccentricity, siStartAngle, siVelocityIncrement, siDrift, kSensitivityInputs };

// Derivatives of one quantity by e (per unit), phi0 (per rad), dV (per m/s)
// and the drift amplitude D as D d/dD (the change for a relative change of D).
struct TTangents {
    double By[kSensitivityInputs] = {0.0, 0.0, 0.0, 0.0};
};

inline TTangents operator+(const TTangents& a, const TTangents& b)
{
    TTangents sum;
    for (int i = 0; i < kSensitivityInputs; ++i)
        sum.By[i] = a.By[i] + b.By[i];
    return sum;
}

inline TTangents operator-(const TTangents& a, const TTangents& b)
{
    TTangents difference;
    for (int i = 0; i < kSensitivityInputs; ++i)
        difference.By[i] = a.By[i] - b.By[i];
    return difference;
}

inline TTangents operator*(double factor, const TTangents& a)
{
    TTangents product;
    for (int i = 0; i < kSensitivityInputs; ++i)
        product.By[i] = factor * a.By[i];
    return product;
}

// The derivatives of every field of a TOrbitState.
struct TStateTangents {
    TTangents Radius;
    TTangents PolarAngle;
    TTangents Speed;
    TTangents PathAngle;
    TTangents TransverseSpeed;
    TTangents RadialSpeed;
};

// The derivatives of the state at t = 0 (InitialState's) for `inputs`.
TStateTangents StartTangents(const TOrbitInputs& inputs, const TRunConstants& constants);

// IntegrateStep's result, bit for bit, with the derivatives of the new
// state in `tangents` from those of the old one in `oldTangents`. Faults
// throw TFloatFault as IntegrateStep does; a derivative that overflows is
// left infinite or NaN, not a fault of the run.
TStepResult TangentStep(const TOrbitState& state, const TStateTangents& oldTangents, const TOrbitInputs& inputs,
                        const TRunConstants& constants, std::int32_t stepIndex, TStateTangents& tangents);
