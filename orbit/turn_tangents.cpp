/*
 * Carries the input derivatives of the states around a turn through the formula that locates it,
 * giving the derivatives of the turn's time and radius. One route fits a parabola to three equally
 * spaced radii; the other solves for the root of a Hermite cubic's slope between two states, then
 * differentiates that root implicitly. Nothing is kept between calls, and a turn that cannot be
 * located comes back as NaN.
 */
#include "orbit/turn_tangents.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The coefficients of the cubic's slope a s^2 + b s + c over s in [0, 1]
// (times dt), for the Hermite cubic through (p0, m0) and (p1, m1).
struct TSlope {
    double A, B, C;
};

// Speeds are multiplied by dt because s counts in steps; at s = 1 the three coefficients add up to
// dt m1.
TSlope SlopeOf(double p0, double m0, double p1, double m1, double dt)
{
    return {6.0 * (p0 - p1) + 3.0 * dt * (m0 + m1), 6.0 * (p1 - p0) - dt * (4.0 * m0 + 2.0 * m1), dt * m0};
}

// Filled explicitly, since default derivatives are zero and would read as a turn that no input
// moves.
TLocatedTangents Undefined()
{
    TLocatedTangents undefined;
    for (int i = 0; i < kSensitivityInputs; ++i) {
        undefined.Time.By[i] = kNaN;
        undefined.Radius.By[i] = kNaN;
    }
    return undefined;
}

} // namespace

TLocatedTangents ParabolaVertexTangents(const TTurnState around[3], double dt)
{
    const double a = around[0].Radius - around[2].Radius;
    const double b = (around[0].Radius - 2.0 * around[1].Radius) + around[2].Radius;
    // Three radii on a straight line have no vertex.
    if (b == 0.0)
        return Undefined();
    const TTangents da = around[0].RadiusTangents - around[2].RadiusTangents;
    const TTangents db = (around[0].RadiusTangents - 2.0 * around[1].RadiusTangents) + around[2].RadiusTangents;
    TLocatedTangents located;
    // offset = dt a / (2 b); radius = r[k] - a^2 / (8 b)
    located.Time = (dt / (2.0 * b)) * (da - (a / b) * db);
    located.Radius = around[1].RadiusTangents - (a / (8.0 * b)) * (2.0 * da - (a / b) * db);
    return located;
}

double CubicTurnFraction(const TTurnState& first, const TTurnState& second, double dt)
{
    const TSlope f = SlopeOf(first.Radius, first.RadialSpeed, second.Radius, second.RadialSpeed, dt);
    const auto inside = [](double s) { return s >= 0.0 && s <= 1.0; };
    // Radii 0, 0 with speeds 1, -1 and dt = 1 give A = 0, B = -2, C = 1, so s = 0.5. If B is zero
    // too, the quotient is infinite or NaN and fails the range test.
    if (f.A == 0.0) {
        const double s = -f.C / f.B;
        return inside(s) ? s : kNaN;
    }
    const double discriminant = f.B * f.B - 4.0 * f.A * f.C;
    // Negated so that a NaN discriminant is turned away as well.
    if (!(discriminant >= 0.0))
        return kNaN;
    // The root without cancellation first, the other from their product.
    const double q = -0.5 * (f.B + std::copysign(std::sqrt(discriminant), f.B));
    const double s1 = q / f.A;
    const double s2 = q != 0.0 ? f.C / q : kNaN;
    if (inside(s1) && inside(s2)) {
        // Both in the interval: the one nearer where the radial speed's
        // straight line crosses zero.
        const double linear = first.RadialSpeed / (first.RadialSpeed - second.RadialSpeed);
        return std::fabs(s1 - linear) <= std::fabs(s2 - linear) ? s1 : s2;
    }
    if (inside(s1))
        return s1;
    return inside(s2) ? s2 : kNaN;
}

TLocatedTangents CubicTurnTangents(const TTurnState& first, const TTurnState& second, double dt)
{
    const double s = CubicTurnFraction(first, second, dt);
    const TSlope f = SlopeOf(first.Radius, first.RadialSpeed, second.Radius, second.RadialSpeed, dt);
    const double slopeChange = 2.0 * f.A * s + f.B;
    // A zero slope change is a double root, where ds would divide by zero.
    if (!std::isfinite(s) || slopeChange == 0.0)
        return Undefined();
    const TTangents& dp0 = first.RadiusTangents;
    const TTangents& dm0 = first.RadialSpeedTangents;
    const TTangents& dp1 = second.RadiusTangents;
    const TTangents& dm1 = second.RadialSpeedTangents;
    // SlopeOf is linear in radii and speeds, so its coefficients apply unchanged to their
    // derivatives; the two must change together.
    const TTangents dA = 6.0 * (dp0 - dp1) + (3.0 * dt) * (dm0 + dm1);
    const TTangents dB = 6.0 * (dp1 - dp0) - dt * (4.0 * dm0 + 2.0 * dm1);
    const TTangents dC = dt * dm0;
    const TTangents ds = (-1.0 / slopeChange) * ((s * s) * dA + s * dB + dC);

    // The Hermite basis at s.
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double h00 = (2.0 * s3 - 3.0 * s2) + 1.0;
    const double h10 = (s3 - 2.0 * s2) + s;
    const double h01 = 3.0 * s2 - 2.0 * s3;
    const double h11 = s3 - s2;
    TLocatedTangents located;
    located.Time = dt * ds;
    located.Radius = (h00 * dp0 + (h10 * dt) * dm0) + (h01 * dp1 + (h11 * dt) * dm1);
    return located;
}
