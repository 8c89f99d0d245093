#include "orbit/tangent_step.h"

#include "orbit/float_faults.h"
#include "orbit/step_formulas.h"
#include "orbit/traced_extended.h"

#include <cmath>

namespace {

// A unit derivative of one input.
TTangents Seed(TSensitivityInput input, double value)
{
    TTangents seed;
    seed.By[input] = value;
    return seed;
}

// The derivatives of a / b from those of a and b, given q = a / b and 1 / b.
TTangents QuotientTangents(const TTangents& da, const TTangents& db, double q, double inverseB)
{
    return inverseB * (da - q * db);
}

// Takes the step again, testing every operation, to throw the first fault;
// kept out of line, off the step's own path.
[[gnu::noinline, gnu::cold]] void ThrowFirstFault(const TOrbitState& old, const TOrbitInputs& in,
                                                  const TRunConstants& c, std::int32_t stepIndex)
{
    fpfault::ClearTrapped();
    StepFormulas<TTx>(old, in, c, stepIndex, true);
}

} // namespace

TStateTangents StartTangents(const TOrbitInputs& inputs, const TRunConstants& constants)
{
    fpfault::TFpuSession fpu;
    const TTangents de = Seed(siEccentricity, 1.0);
    const TTangents ddv = Seed(siVelocityIncrement, 1.0);
    const long double e = inputs.Eccentricity;
    const long double a = constants.SemiMajorAxis;
    const TStartGeometry geometry = StartGeometry(inputs.Eccentricity, constants);
    const double p = geometry.SemiLatusRectum;

    // p = (1 - e e) a, r0 = p / (1 + e)
    const TTangents dp = static_cast<double>(-2.0L * e * a) * de;
    const double onePlusE = static_cast<double>(1.0L + e);
    const TTangents dr0 = QuotientTangents(dp, de, geometry.StartRadius, 1.0 / onePlusE);

    // V0 = sqrt(mu / p (1 + e)^2) + dV = sqrt(mu / p) (1 + e) + dV
    const long double rootMuOverP = std::sqrt(static_cast<long double>(constants.GravParam) / p);
    const double kepler = static_cast<double>(rootMuOverP * (1.0L + e));
    const TTangents dKepler = static_cast<double>(rootMuOverP) * de - (kepler / (2.0 * p)) * dp;

    TStateTangents start;
    start.Radius = dr0;
    start.Speed = dKepler + ddv;
    start.TransverseSpeed = start.Speed;
    return start;
}

TStepResult TangentStep(const TOrbitState& old, const TStateTangents& dOld, const TOrbitInputs& in,
                        const TRunConstants& c, std::int32_t stepIndex, TStateTangents& dNew)
{
    using X = long double;
    // The same condition as IntegrateStep's: the drift terms are exactly zero.
    const bool withDrift = !(c.DriftAmplitude == 0.0 && std::isfinite(in.StartAngle) && std::isfinite(in.Step));

    // The values: StepFormulas<long double>, operation for operation, with
    // the values each derivative needs kept by name.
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
    out.Time = Stored(X(static_cast<long double>(stepIndex)) * dt);
    out.Days = Stored(X(out.Time) / X(c.SecondsPerDay));

    X aT = 0.0L;
    X aR = 0.0L;
    X driftSine = 0.0L;
    X sinDir = 0.0L;
    X cosDir = 0.0L;
    if (withDrift) {
        const X phase = (X(c.TwoPiApprox) * X(out.Days)) / X(c.DriftPeriodDays);
        driftSine = Sin(phase);
        const X s = driftSine * X(c.DriftAmplitude);
        SinCos(phi + X(in.StartAngle), sinDir, cosDir);
        aT = s * cosDir;
        aR = s * sinDir;
    }

    const X keplerTurn = (Vt * dt) / r;
    const X phiKepler = phi + keplerTurn;
    const X driftTurn = ((aT * dt) * dt) / (two * r);
    out.State.PolarAngle = Stored(phiKepler + driftTurn);

    const X gravity = mu / (r * r);
    const X centrifugal = (Vt * Vt) / r;
    const X g = (gravity - centrifugal) - aR;

    const X climb = r + (Vr * dt);
    const X fall = ((g * dt) * dt) / two;
    out.State.Radius = Stored(climb - fall);
    const X rNew = out.State.Radius;

    const X kinetic = V * V;
    const X twoMu = two * mu;
    const X inverseNew = one / rNew;
    const X inverseOld = one / r;
    const X potential = twoMu * (inverseNew - inverseOld);
    out.State.Speed = Stored(Sqrt(kinetic + potential));

    const X tanTheta = Tan(X(old.PathAngle));
    const X turnDown = (g * dt) / Vt;
    const X slope = tanTheta - turnDown;
    const X widening = rNew / r;
    const X tanThetaNew = slope * widening;
    out.State.PathAngle = Stored(ArcTan(tanThetaNew));

    X sinTheta = 0.0L;
    X cosTheta = 0.0L;
    SinCos(X(out.State.PathAngle), sinTheta, cosTheta);
    out.State.TransverseSpeed = Stored(cosTheta * X(out.State.Speed));
    out.State.RadialSpeed = Stored(sinTheta * X(out.State.Speed));

    // The derivatives, in double, step by step as the values above.
    const double h = in.Step;
    const double inverseOldD = static_cast<double>(inverseOld);
    const double inverseNewD = static_cast<double>(inverseNew);
    TTangents daT;
    TTangents daR;
    if (withDrift) {
        // s = sin(phase) D: only D moves it; the direction turns with phi + phi0.
        const double s = static_cast<double>(driftSine * X(c.DriftAmplitude));
        const TTangents ds = Seed(siDrift, s);
        const TTangents dDirection = dOld.PolarAngle + Seed(siStartAngle, 1.0);
        const double sinD = static_cast<double>(sinDir);
        const double cosD = static_cast<double>(cosDir);
        daT = cosD * ds - (s * sinD) * dDirection;
        daR = sinD * ds + (s * cosD) * dDirection;
    }

    const TTangents dKeplerTurn = QuotientTangents(h * dOld.TransverseSpeed, dOld.Radius,
                                                   static_cast<double>(keplerTurn), inverseOldD);
    const TTangents dDriftTurn = QuotientTangents((h * h / 2.0) * daT, dOld.Radius,
                                                  static_cast<double>(driftTurn), inverseOldD);
    dNew.PolarAngle = dOld.PolarAngle + dKeplerTurn + dDriftTurn;

    const TTangents dGravity = (-2.0 * static_cast<double>(gravity) * inverseOldD) * dOld.Radius;
    const TTangents dCentrifugal = QuotientTangents((2.0 * old.TransverseSpeed) * dOld.TransverseSpeed, dOld.Radius,
                                                    static_cast<double>(centrifugal), inverseOldD);
    const TTangents dg = (dGravity - dCentrifugal) - daR;

    dNew.Radius = (dOld.Radius + h * dOld.RadialSpeed) - (h * h / 2.0) * dg;

    // V' V' = V V + 2 mu (1/r' - 1/r)
    const double muD = c.GravParam;
    const TTangents dHalfSquare = old.Speed * dOld.Speed +
                                  muD * ((inverseOldD * inverseOldD) * dOld.Radius -
                                         (inverseNewD * inverseNewD) * dNew.Radius);
    dNew.Speed = (1.0 / out.State.Speed) * dHalfSquare;

    // tan theta' = (tan theta - g dt / Vt) (r' / r)
    const double tanThetaD = static_cast<double>(tanTheta);
    const TTangents dTanTheta = (1.0 + tanThetaD * tanThetaD) * dOld.PathAngle;
    const TTangents dTurnDown = QuotientTangents(h * dg, dOld.TransverseSpeed, static_cast<double>(turnDown),
                                                 1.0 / old.TransverseSpeed);
    const TTangents dWidening = QuotientTangents(dNew.Radius, dOld.Radius, static_cast<double>(widening), inverseOldD);
    const double slopeD = static_cast<double>(slope);
    const TTangents dTanThetaNew = static_cast<double>(widening) * (dTanTheta - dTurnDown) + slopeD * dWidening;
    const double tanThetaNewD = static_cast<double>(tanThetaNew);
    dNew.PathAngle = (1.0 / (1.0 + tanThetaNewD * tanThetaNewD)) * dTanThetaNew;

    // Vt' = cos theta' V', Vr' = sin theta' V'
    const double sinThetaD = static_cast<double>(sinTheta);
    const double cosThetaD = static_cast<double>(cosTheta);
    const double speedNew = out.State.Speed;
    dNew.TransverseSpeed = cosThetaD * dNew.Speed - (sinThetaD * speedNew) * dNew.PathAngle;
    dNew.RadialSpeed = sinThetaD * dNew.Speed + (cosThetaD * speedNew) * dNew.PathAngle;
    // As IntegrateStep: the traced twin names the first fault of the
    // values; a flag the derivatives alone raised is no fault, and the step
    // stands.
    if (fpfault::RaisedAfter(out) != 0)
        ThrowFirstFault(old, in, c, stepIndex);
    return out;
}
