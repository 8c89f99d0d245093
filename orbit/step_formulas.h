#pragma once

// The formulas of one integration step, shared by the integrator and the
// benchmark's baseline. Include after the Sin, Tan, ArcTan, Sqrt, SinCos
// and Stored overloads for long double (traced_extended.h declares them);
// other number types bring theirs along.

#include "orbit/integrator.h"
#include "orbit/traced_extended.h"

#include <cstdint>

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

