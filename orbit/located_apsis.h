#pragma once

// Apsides located between the steps of a run: where the radius the scheme
// computes turns, found from the grid states around the turn, beside the
// grid apsides (which are the step where the turn was seen and stay as
// they are). Both formulas are small pure functions of those states, so
// they can be differentiated with respect to the inputs.

#include "orbit/integrator.h"
#include "orbit/types.h"

#include <cstdint>
#include <vector>

// One located apsis: its time and radius.
struct TLocatedApsis {
    double T = 0.0;      // s
    long double R = 0.0; // m
};

// The vertex of the parabola through three radii a step `dt` apart, the
// middle one `rAt` at `tAt` (the grid apsis):
//   u = dt (rBefore - rAfter) / (2 (rBefore - 2 rAt + rAfter)),
//   T = tAt + u,
//   R = rAt - (rBefore - rAfter)^2 / (8 (rBefore - 2 rAt + rAfter)).
// Where the three radii do not bend (the curvature is 0 or not finite), or
// the vertex falls more than a step from `tAt`, the grid apsis itself.
TLocatedApsis ApsisFromThreeRadii(long double tAt, long double dt, double rBefore, double rAt, double rAfter);

// The stationary point of the cubic through the radius and the radial speed
// at both ends of one step, `t0` and `t0 + dt` (Hermite's cubic), where the
// radial speed changes sign between them: the root of its derivative in
// [0, dt] nearest a straight line's zero of the radial speed. Where the
// speeds do not change sign, the end with the smaller |radial speed|.
TLocatedApsis ApsisFromRadiusAndRadialSpeed(long double t0, long double dt, double r0, double vr0, double r1,
                                            double vr1);

// Which of the two formulas a locator applies.
enum class TApsisLocation { ThreeRadii, RadiusAndRadialSpeed };

// The formula the located curves use: the three-radii parabola, the truer
// of the two measured by bench/located_figures.
constexpr TApsisLocation kApsisLocation = TApsisLocation::ThreeRadii;

// An observer of the integrate loop that finds the apsides the half-sum
// modes find, by the same test, and appends each located one to `located`.
// It keeps the state before the step it is told of, so that the grid apsis
// (the state before the step where the turn was seen) has a neighbour on
// each side. The first step's turn (an apsis at t = 0) has no state before
// it: the parabola gives the grid apsis there.
class TApsisLocator {
public:
    TApsisLocator(double step, const TOrbitState& start, std::vector<TLocatedApsis>& located,
                  TApsisLocation location = kApsisLocation)
        : dt_(step), location_(location), beforePrevious_(start), located_(located) {}

    bool Done() const { return false; }

    void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStepResult& step)
    {
        // The same test as the grid apsides: the radius changed against the expected sign.
        const long double change = (static_cast<long double>(step.State.Radius) - before.Radius) * apsisSign_;
        if (!(change >= 0.0L)) {
            located_.push_back(Locate(stepIndex, before, step.State));
            apsisSign_ = -apsisSign_;
        }
        beforePrevious_ = before;
        first_ = false;
    }

private:
    TLocatedApsis Locate(std::int32_t stepIndex, const TOrbitState& at, const TOrbitState& after) const;

    long double dt_;
    TApsisLocation location_;
    TOrbitState beforePrevious_; // the state a step before `before`
    std::vector<TLocatedApsis>& located_;
    std::int32_t apsisSign_ = +1;
    bool first_ = true;
};

// The half-sum points of located apsides as the grid points of `mode` are
// made: the half-sum of each located radius and the one before it (the start
// radius before the first), a minus it in pmAxisMinusHalfSum, at its located
// time in days.
std::vector<TChartPoint> LocatedHalfSums(const std::vector<TLocatedApsis>& located, double startRadius,
                                         TPlotMode mode, const TRunConstants& constants);
