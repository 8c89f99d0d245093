/*
 * Refines an apsis found on the step grid to a time and radius between grid points, then turns a
 * series of such apsides into chart points. Locate picks the states around the grid apsis and
 * passes them to one of two fits: a parabola through three radii, or a cubic matching radius and
 * radial speed at both ends of a step. Where a fit gives no usable answer, a grid point or a
 * linear estimate takes its place.
 */
#include "orbit/located_apsis.h"

#include <cmath>

// Vertex of the parabola through three radii dt apart. Radii 5, 3, 3 with dt = 10 give slopeSum 2
// and bend 2, so u = 5 and the radius is 3 - 4/16 = 2.75.
TLocatedApsis ApsisFromThreeRadii(long double tAt, long double dt, double rBefore, double rAt, double rAfter)
{
    const long double slopeSum = static_cast<long double>(rBefore) - rAfter;
    const long double bend = (static_cast<long double>(rBefore) - 2.0L * rAt) + rAfter;
    const TLocatedApsis grid{static_cast<double>(tAt), rAt};
    if (!(bend != 0.0L) || !std::isfinite(bend))
        return grid;
    const long double u = dt * slopeSum / (2.0L * bend);
    // The negated test also catches NaN; a vertex beyond the outer points would be extrapolation.
    if (!(std::fabs(u) <= dt))
        return grid;
    const long double radius = rAt - slopeSum * slopeSum / (8.0L * bend);
    return {static_cast<double>(tAt + u), radius};
}

namespace {

// Hermite's cubic on [t0, t0 + dt] at the share s of the step.
long double HermiteRadius(long double s, long double dt, long double r0, long double vr0, long double r1,
                          long double vr1)
{
    const long double s2 = s * s;
    const long double s3 = s2 * s;
    const long double h00 = (2.0L * s3 - 3.0L * s2) + 1.0L;
    const long double h10 = (s3 - 2.0L * s2) + s;
    const long double h01 = 3.0L * s2 - 2.0L * s3;
    const long double h11 = s3 - s2;
    // The speeds are per unit of time and s is a share of the step, hence the factor dt.
    return ((h00 * r0 + h10 * dt * vr0) + h01 * r1) + h11 * dt * vr1;
}

} // namespace

TLocatedApsis ApsisFromRadiusAndRadialSpeed(long double t0, long double dt, double r0, double vr0, double r1,
                                            double vr1)
{
    // Without a sign change the end with the smaller speed stands in, the start on a tie. Two zero
    // speeds also stop here, which keeps the division for `linear` from being 0/0.
    if (!(vr0 * vr1 <= 0.0) || vr0 == vr1) {
        const bool atStart = std::fabs(vr0) <= std::fabs(vr1);
        return {static_cast<double>(atStart ? t0 : t0 + dt), atStart ? r0 : r1};
    }
    // dr/dt = a s^2 + b s + c over the share s of the step.
    const long double drop = (static_cast<long double>(r0) - r1) / dt;
    const long double a = (6.0L * drop + 3.0L * vr0) + 3.0L * vr1;
    const long double b = (-6.0L * drop - 4.0L * vr0) - 2.0L * vr1;
    const long double c = vr0;
    // Zero of the straight line between the speeds: 3 and -1 give 0.75.
    const long double linear = static_cast<long double>(vr0) / (static_cast<long double>(vr0) - vr1);
    long double s = linear;
    const long double discriminant = b * b - 4.0L * a * c;
    if (a != 0.0L && discriminant >= 0.0L) {
        const long double root = std::sqrt(discriminant);
        // The stable pair of roots: q = -(b + sign(b) root) / 2, s = q / a and c / q.
        const long double q = -(b + std::copysign(root, b)) / 2.0L;
        const long double first = q / a;
        const long double second = q != 0.0L ? c / q : first;
        // The cubic's slope can vanish twice; the root nearer the linear estimate is taken.
        s = std::fabs(first - linear) <= std::fabs(second - linear) ? first : second;
    } else if (b != 0.0L) {
        s = -c / b;
    }
    if (!(s >= 0.0L && s <= 1.0L))
        s = linear;
    return {static_cast<double>(t0 + s * dt), HermiteRadius(s, dt, r0, vr0, r1, vr1)};
}

TLocatedApsis TApsisLocator::Locate(std::int32_t stepIndex, const TOrbitState& at, const TOrbitState& after) const
{
    // t = I dt, as a step forms it: the grid apsis stands at I - 1.
    const long double tAt = static_cast<long double>(stepIndex - 1) * dt_;
    if (location_ == TApsisLocation::RadiusAndRadialSpeed) {
        // The step over which the radial speed changes sign.
        const bool turnedBefore = !first_ && !(beforePrevious_.RadialSpeed * at.RadialSpeed > 0.0);
        if (turnedBefore)
            return ApsisFromRadiusAndRadialSpeed(tAt - dt_, dt_, beforePrevious_.Radius, beforePrevious_.RadialSpeed,
                                                 at.Radius, at.RadialSpeed);
        return ApsisFromRadiusAndRadialSpeed(tAt, dt_, at.Radius, at.RadialSpeed, after.Radius, after.RadialSpeed);
    }
    // At the first step there is no earlier radius for the parabola.
    if (first_)
        return {static_cast<double>(tAt), at.Radius};
    return ApsisFromThreeRadii(tAt, dt_, beforePrevious_.Radius, at.Radius, after.Radius);
}

std::vector<TChartPoint> LocatedHalfSums(const std::vector<TLocatedApsis>& located, double startRadius,
                                         TPlotMode mode, const TRunConstants& constants)
{
    std::vector<TChartPoint> points;
    points.reserve(located.size());
    const long double a = constants.SemiMajorAxis;
    // The first half sum pairs the start radius with the first apsis: start 10, then apsides 14
    // and 12, give 12 and 13.
    long double previous = startRadius;
    for (const TLocatedApsis& apsis : located) {
        const long double halfSum = (previous + apsis.R) / 2.0L;
        const double y = mode == pmAxisMinusHalfSum ? static_cast<double>(a - halfSum) : static_cast<double>(halfSum);
        const double x = static_cast<double>(static_cast<long double>(apsis.T) / constants.SecondsPerDay);
        points.push_back({x, y});
        previous = apsis.R;
    }
    return points;
}
