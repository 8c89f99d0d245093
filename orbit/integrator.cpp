#include "orbit/integrator.h"

#include "orbit/float_faults.h"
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

namespace {

// One step of the scheme. X is long double for the fast path, or the traced
// type that names the first fault. Every operation gets a statement of its
// own, in the order the formula is read from left to right, so the order
// of evaluation (and of faults) is fixed. Results are stored as doubles
// where the scheme stores them; everything else stays extended.
template <class X>
TStepResult StepFormulas(const TOrbitState& old, const TOrbitInputs& in,
                         const TRunConstants& c, std::int32_t stepIndex, bool withDrift)
{
    const X dt = in.Step;
    const X r = old.Radius;
    const X phi = old.PolarAngle;
    const X V = old.Speed;
    const X Vt = old.TransverseSpeed;
    const X Vr = old.RadialSpeed;
    const X mu = c.GravParam;
    const X two = 2.0L;
    const X one = 1.0L;

    TStepResult out;

    // 1. Time from the step count, never accumulated: t = I dt, td = t / 86400.
    out.Time = Stored(X(static_cast<long double>(stepIndex)) * dt);
    out.Days = Stored(X(out.Time) / X(c.SecondsPerDay));

    // 2-3. Drift at the end-of-step time, directed by the old polar angle.
    // With the drift off it is exactly zero, and adding it changes nothing.
    X aT = 0.0L;
    X aR = 0.0L;
    if (withDrift) {
        const X phase = (X(c.TwoPiApprox) * X(out.Days)) / X(c.DriftPeriodDays);
        const X s = Sin(phase) * X(c.DriftAmplitude);
        X sinDir = 0.0L;
        X cosDir = 0.0L;
        SinCos(phi + X(in.StartAngle), sinDir, cosDir);
        aT = s * cosDir;
        aR = s * sinDir;
    }

    // 4. phi' = phi + Vt dt / r + aT dt dt / (2 r)
    const X keplerTurn = (Vt * dt) / r;
    const X phiKepler = phi + keplerTurn;
    const X driftTurn = ((aT * dt) * dt) / (two * r);
    out.State.PolarAngle = Stored(phiKepler + driftTurn);

    // 5. g = mu / (r r) - Vt Vt / r - aR, the net inward acceleration.
    const X gravity = mu / (r * r);
    const X centrifugal = (Vt * Vt) / r;
    const X g = (gravity - centrifugal) - aR;

    // 6. r' = r + Vr dt - g dt dt / 2
    const X climb = r + (Vr * dt);
    const X fall = ((g * dt) * dt) / two;
    out.State.Radius = Stored(climb - fall);
    const X rNew = out.State.Radius;

    // 7. V' = sqrt(V V + 2 mu (1/r' - 1/r)): energy of the unperturbed problem.
    const X kinetic = V * V;
    const X twoMu = two * mu;
    const X inverseNew = one / rNew;
    const X inverseOld = one / r;
    const X potential = twoMu * (inverseNew - inverseOld);
    out.State.Speed = Stored(Sqrt(kinetic + potential));

    // 8. theta' = arctan((tan theta - g dt / Vt) (r' / r))
    const X tanTheta = Tan(X(old.PathAngle));
    const X turnDown = (g * dt) / Vt;
    const X slope = tanTheta - turnDown;
    const X widening = rNew / r;
    out.State.PathAngle = Stored(ArcTan(slope * widening));

    // 9. Vt' = cos theta' V', Vr' = sin theta' V'
    X sinTheta = 0.0L;
    X cosTheta = 0.0L;
    SinCos(X(out.State.PathAngle), sinTheta, cosTheta);
    out.State.TransverseSpeed = Stored(cosTheta * X(out.State.Speed));
    out.State.RadialSpeed = Stored(sinTheta * X(out.State.Speed));
    return out;
}

} // namespace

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
