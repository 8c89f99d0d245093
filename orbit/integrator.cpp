#include "orbit/integrator.h"

#include "orbit/float_faults.h"
#include "orbit/step_formulas.h"
#include "orbit/traced_extended.h"

#include <cmath>

long double PowerOfTen(int exponent)
{
    unsigned remaining = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    long double result = 1.0L;
    long double square = 10.0L;
    while (remaining != 0) {
        if (remaining & 1u)
            result = result * square;
        square = square * square;
        remaining >>= 1;
    }
    return exponent < 0 ? 1.0L / result : result;
}

TRunConstants MakeRunConstants(bool driftOn)
{
    // Formed at run time where the compiler does not fold them: in the
    // run's environment, whatever precision the calling thread has set.
    fpfault::TFpuSession fpu;
    TRunConstants c;
    c.SemiMajorAxis = static_cast<double>(PowerOfTen(7) * 2.6656L);
    c.GravParam = static_cast<double>(((PowerOfTen(-11) * 6.67L) * 6.0L) * PowerOfTen(24));
    c.DriftAmplitude = driftOn ? static_cast<double>(PowerOfTen(-5) * 2.83L) : 0.0;
    c.DriftPeriodDays = static_cast<double>(27.35L);
    c.TwoPiApprox = static_cast<double>(6.28318L);
    c.SecondsPerDay = 86400.0;
    return c;
}

// The start values are computed once a run, always with every operation
// tested, so a fault names its first operation. Each function sets up its
// own floating-point environment, so callers need none.
TStartGeometry StartGeometry(double eccentricity, const TRunConstants& constants)
{
    fpfault::TFpuSession fpu;
    const TTx e = eccentricity;
    const TTx a = constants.SemiMajorAxis;

    const TTx eSquared = e * e;
    const double p = Stored((TTx(1.0L) - eSquared) * a);
    const TTx onePlusE = TTx(1.0L) + e;
    const double r0 = Stored(TTx(p) / onePlusE);
    return {p, r0};
}

double StartSpeed(double eccentricity, double semiLatusRectum, double velocityIncrement,
                  const TRunConstants& constants)
{
    fpfault::TFpuSession fpu;
    const TTx e = eccentricity;
    const TTx muOverP = TTx(constants.GravParam) / TTx(semiLatusRectum);
    const TTx eSquaredPlusOne = (e * e) + TTx(1.0L);
    const TTx twoE = TTx(2.0L) * e;
    const TTx shape = eSquaredPlusOne + twoE; // (1 + e)^2, as the sum written
    const TTx kepler = Sqrt(muOverP * shape);
    return Stored(kepler + TTx(velocityIncrement));
}

TInitialState InitialState(const TOrbitInputs& inputs, const TRunConstants& constants)
{
    const TStartGeometry geometry = StartGeometry(inputs.Eccentricity, constants);
    const double v0 = StartSpeed(inputs.Eccentricity, geometry.SemiLatusRectum,
                                 inputs.VelocityIncrement, constants);
    return InitialStateOf(geometry, v0);
}

TInitialState InitialStateOf(const TStartGeometry& geometry, double v0)
{
    TInitialState start;
    start.SemiLatusRectum = geometry.SemiLatusRectum;
    start.State.Radius = geometry.StartRadius;
    start.State.PolarAngle = 0.0;
    start.State.Speed = v0;
    start.State.PathAngle = 0.0;
    start.State.TransverseSpeed = v0;
    start.State.RadialSpeed = 0.0;
    return start;
}

TStepResult IntegrateStep(const TOrbitState& state, const TOrbitInputs& inputs,
                          const TRunConstants& constants, std::int32_t stepIndex)
{
    // A zero drift amplitude makes the drift terms exactly zero, unless the
    // sine or cosine would see an infinite argument and fault.
    const bool idleDrift = constants.DriftAmplitude == 0.0 && std::isfinite(inputs.StartAngle)
                           && std::isfinite(inputs.Step);
    TStepResult result = StepFormulas<long double>(state, inputs, constants, stepIndex, !idleDrift);
    if (fpfault::RaisedAfter(result) != 0) {
        // Something faulted: take the step again, testing every operation,
        // to throw the fault that came first. Flags left over from before
        // the step raise nothing here, and the step's result stands.
        fpfault::ClearTrapped();
        StepFormulas<TTx>(state, inputs, constants, stepIndex, true);
    }
    return result;
}
