/*
 * Supplies the equations of motion, one integrator step, and the orbital quantities read from a
 * state. Advance hands a TMotion to the stepper, which calls it back for derivatives at
 * intermediate times. The osculating functions use attraction alone, so with the drift on their
 * results change along the orbit, while RadialProductRate takes the full acceleration.
 */
#include "physics/motion.h"

#include <boost/numeric/odeint/stepper/runge_kutta_fehlberg78.hpp>

#include <cmath>

namespace {

using TStepper = boost::numeric::odeint::runge_kutta_fehlberg78<TPlanarState, long double, TPlanarState, long double>;

// Kept at six digits: a full period gives a phase of 6.28318, about 5.3e-6 rad short of a whole
// turn.
constexpr long double kTwoPiApprox = 6.28318L;
constexpr long double kDriftPeriodDays = 27.35L;
constexpr long double kSecondsPerDay = 86400.0L;

} // namespace

long double TMotion::DriftMagnitude(long double t) const
{
    const long double days = t / kSecondsPerDay;
    const long double phase = (kTwoPiApprox * days) / kDriftPeriodDays;
    // The sine in double precision: its relative error of 1e-16 moves the
    // orbit by 1e-16 of the drift's whole effect (kilometres), some 1e-13 m,
    // at a fraction of the extended routine's cost.
    return std::sin(static_cast<double>(phase)) * DriftAmplitude;
}

std::array<long double, 2> TMotion::Acceleration(const TPlanarState& x, long double t) const
{
    const long double r2 = x[0] * x[0] + x[1] * x[1];
    const long double r = std::sqrt(r2);
    // mu / r^3, so that multiplying by x and y gives mu / r^2 along the unit vector; r must not be
    // 0.
    const long double attraction = GravParam / (r2 * r);
    const long double s = DriftMagnitude(t);
    return {-(attraction * x[0]) + s * DriftDirectionX, -(attraction * x[1]) + s * DriftDirectionY};
}

void TMotion::operator()(const TPlanarState& x, TPlanarState& dxdt, long double t) const
{
    const std::array<long double, 2> a = Acceleration(x, t);
    dxdt = {x[2], x[3], a[0], a[1]};
}

TPlanarState Advance(const TMotion& motion, const TPlanarState& x, long double t, long double dt)
{
    // The stepper holds only its coefficients and work space: one per
    // thread, not one per step.
    thread_local TStepper stepper;
    // do_step overwrites the state it is given, so the copy leaves the caller's x intact for
    // further steps from the same start. The step length is taken as given, with no error control.
    TPlanarState next = x;
    stepper.do_step(motion, next, t, dt);
    return next;
}

long double RadiusOf(const TPlanarState& x)
{
    return std::sqrt(x[0] * x[0] + x[1] * x[1]);
}

long double RadialProduct(const TPlanarState& x)
{
    return x[0] * x[2] + x[1] * x[3];
}

long double RadialProductRate(const TMotion& motion, const TPlanarState& x, long double t)
{
    const std::array<long double, 2> a = motion.Acceleration(x, t);
    const long double v2 = x[2] * x[2] + x[3] * x[3];
    // On an undisturbed circle v^2 = mu / r and r . a = -mu / r, so the sum is 0.
    return v2 + (x[0] * a[0] + x[1] * a[1]);
}

long double SpecificEnergy(const TMotion& motion, const TPlanarState& x)
{
    const long double v2 = x[2] * x[2] + x[3] * x[3];
    return v2 / 2 - motion.GravParam / RadiusOf(x);
}

long double OsculatingAxis(const TMotion& motion, const TPlanarState& x)
{
    const long double v2 = x[2] * x[2] + x[3] * x[3];
    // For v^2 = mu / r this gives r. The divisor reaches 0 at escape speed and is negative above
    // it, and so is the axis.
    return 1 / (2 / RadiusOf(x) - v2 / motion.GravParam);
}

long double OsculatingPericentre(const TMotion& motion, const TPlanarState& x)
{
    const long double h = x[0] * x[3] - x[1] * x[2];
    const long double mu = motion.GravParam;
    const long double e2 = 1 + (2 * SpecificEnergy(motion, x) * h * h) / (mu * mu);
    // Near a circle, rounding can push e2 slightly below 0, where the root would be NaN.
    const long double e = std::sqrt(std::fmax(e2, 0.0L));
    // h enters only squared, so the direction of motion does not matter; a purely radial orbit has
    // h = 0 and gives 0.
    return (h * h) / (mu * (1 + e));
}

long double OsculatingEccentricity(const TMotion& motion, const TPlanarState& x)
{
    const long double mu = motion.GravParam;
    const long double v2 = x[2] * x[2] + x[3] * x[3];
    const long double radial = v2 - mu / RadiusOf(x);
    const long double rv = RadialProduct(x);
    // Both terms vanish on a circle, so small values survive. Taking the root of 1 + 2 E h^2 /
    // mu^2 instead would turn a rounding error of 1e-19 into an e of about 3e-10.
    const long double ex = (radial * x[0] - rv * x[2]) / mu;
    const long double ey = (radial * x[1] - rv * x[3]) / mu;
    return std::sqrt(ex * ex + ey * ey);
}
