#pragma once

// Derivatives of an apsis located between steps, by the chain rule from the
// derivatives of the grid states around the turn. A located apsis is a
// small function of those states; these give the derivatives of its time
// and radius for either way of locating it.

#include "orbit/sensitivity_run.h"
#include "orbit/tangent_step.h"

// Derivatives of a located apsis: of its time (s per unit of each input)
// and of its radius (m per unit).
struct TLocatedTangents {
    TTangents Time;
    TTangents Radius;
};

// The vertex of the parabola through the radii at k - 1, k and k + 1
// (`around`, dt apart): with A = r[k-1] - r[k+1] and B = r[k-1] - 2 r[k] + r[k+1]
// it lies at k dt + dt A / (2 B) with radius r[k] - A^2 / (8 B). Undefined
// (NaN) where B is zero.
TLocatedTangents ParabolaVertexTangents(const TTurnState around[3], double dt);

// The turn of the cubic through the radius and radial speed at two steps dt
// apart (`first` at t0, `second` at t0 + dt): where its slope vanishes
// between them. The slope's root s (t = t0 + s dt) moves by
// ds = -dF / F' with F the slope; the radius by the cubic's own derivative
// at fixed s, since its slope is zero there. NaN without a root in [0, 1].
TLocatedTangents CubicTurnTangents(const TTurnState& first, const TTurnState& second, double dt);

// The turn s in [0, 1] of that cubic (t = t0 + s dt); NaN without one.
double CubicTurnFraction(const TTurnState& first, const TTurnState& second, double dt);
