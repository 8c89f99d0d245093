#pragma once

// The planar motion of the reference: two-body attraction plus the drift,
// an acceleration of magnitude s(t) in a fixed inertial direction, in
// Cartesian coordinates (x toward the starting point, y along the starting
// velocity).

#include <array>

// x, y (m), vx, vy (m/s).
using TPlanarState = std::array<long double, 4>;

struct TMotion {
    long double GravParam = 0.0L;       // mu, m^3/s^2
    long double DriftAmplitude = 0.0L;  // D, m/s^2; 0 with the drift off
    long double DriftDirectionX = 0.0L; // sin phi0
    long double DriftDirectionY = 0.0L; // cos phi0

    // The drift's magnitude at t seconds: sin(6.28318 * td / 27.35) * D, td in days.
    long double DriftMagnitude(long double t) const;
    // The acceleration at state x and time t, as (ax, ay).
    std::array<long double, 2> Acceleration(const TPlanarState& x, long double t) const;
    // The right-hand side in the form the integrator calls.
    void operator()(const TPlanarState& x, TPlanarState& dxdt, long double t) const;
};

// One step of the high-order integrator from (x, t) over dt.
TPlanarState Advance(const TMotion& motion, const TPlanarState& x, long double t, long double dt);

long double RadiusOf(const TPlanarState& x);
// r . v: zero at an apsis, positive while the radius grows.
long double RadialProduct(const TPlanarState& x);
// d(r . v)/dt = v . v + r . a.
long double RadialProductRate(const TMotion& motion, const TPlanarState& x, long double t);
// v^2 / 2 - mu / r: not negative for an orbit that does not close.
long double SpecificEnergy(const TMotion& motion, const TPlanarState& x);
// 1 / (2 / r - v^2 / mu), the semi-major axis of the osculating ellipse.
long double OsculatingAxis(const TMotion& motion, const TPlanarState& x);
// The pericentre of the osculating conic: h^2 / (mu (1 + e)).
long double OsculatingPericentre(const TMotion& motion, const TPlanarState& x);
// The eccentricity of the osculating conic, |(v^2 - mu / r) r - (r . v) v| / mu:
// the vector form keeps its digits where e is near 0.
long double OsculatingEccentricity(const TMotion& motion, const TPlanarState& x);
