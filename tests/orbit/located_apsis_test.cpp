#include "orbit/integrator.h"
#include "orbit/located_apsis.h"
#include "orbit/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both formulas find the turn of a radius that is itself a parabola or a
// cubic exactly, wherever it falls within the step; the grid apsis stands
// where nothing bends.
TEST(LocatedApsis, FormulasFindTheTurnOfAnExactCurve)
{
    struct Case {
        double offset; // of the turn from the grid apsis, in steps
        double bend;   // r'' / 2, m/s^2
    };
    const Case cases[] = {{0.0, 1.0}, {0.3, 1.0}, {-0.45, -2.5}, {0.499, 1e-3}};
    const long double dt = 2.0L;
    const long double tAt = 1000.0L;
    for (const Case& c : cases) {
        const long double turn = tAt + c.offset * dt;
        const auto radius = [&](long double t) { return static_cast<double>(7e6L + c.bend * (t - turn) * (t - turn)); };
        const auto radialSpeed = [&](long double t) { return static_cast<double>(2.0L * c.bend * (t - turn)); };
        const TLocatedApsis parabola =
            ApsisFromThreeRadii(tAt, dt, radius(tAt - dt), radius(tAt), radius(tAt + dt));
        EXPECT_NEAR(parabola.T, static_cast<double>(turn), 1e-6) << c.offset;
        EXPECT_NEAR(static_cast<double>(parabola.R), 7e6, 1e-6) << c.offset;
        // The cubic over the step in which the radial speed changes sign.
        const long double from = c.offset >= 0.0 ? tAt : tAt - dt;
        const TLocatedApsis cubic = ApsisFromRadiusAndRadialSpeed(from, dt, radius(from), radialSpeed(from),
                                                                  radius(from + dt), radialSpeed(from + dt));
        EXPECT_NEAR(cubic.T, static_cast<double>(turn), 1e-6) << c.offset;
        EXPECT_NEAR(static_cast<double>(cubic.R), 7e6, 1e-6) << c.offset;
    }
    const TLocatedApsis flat = ApsisFromThreeRadii(tAt, dt, 7e6, 7e6, 7e6);
    EXPECT_EQ(flat.T, 1000.0);
    EXPECT_EQ(flat.R, 7e6L);
}

std::vector<TLocatedApsis> LocatedOf(const TOrbitInputs& inputs, TMemorySeries& grid)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    std::vector<TLocatedApsis> located;
    RunFromStartLocating(inputs, constants, start, grid, located);
    return located;
}

// Without the drift the orbit is Kepler's, its apsides half a period apart
// at a (1 + e) and a (1 - e). The scheme's own first-order error moves them
// (a few hundred metres an orbit at e 0.1), so the located apsides of the
// run and of its half-step run, extrapolated to a vanishing step, must meet
// the closed form; the grid apsides, up to a step late, cannot.
TEST(LocatedApsis, ExtrapolatedMeetKeplersApsides)
{
    for (const double e : {0.1, 0.5}) {
        const TOrbitInputs coarse{e, 2.0, 0.0, 0.0, false, pmHalfSumOfApsides};
        TOrbitInputs fine = coarse;
        fine.Step = 1.0;
        TMemorySeries coarseGrid;
        TMemorySeries fineGrid;
        const std::vector<TLocatedApsis> atCoarse = LocatedOf(coarse, coarseGrid);
        const std::vector<TLocatedApsis> atFine = LocatedOf(fine, fineGrid);
        ASSERT_EQ(atCoarse.size(), static_cast<std::size_t>(coarseGrid.Count()));
        ASSERT_GE(atFine.size(), 8u);
        const TRunConstants constants = MakeRunConstants(false);
        const long double a = constants.SemiMajorAxis;
        const long double mu = constants.GravParam;
        const long double halfPeriod = std::acos(-1.0L) * std::sqrt(a * a * a / mu);
        double worstGridTime = 0.0;
        for (std::size_t k = 0; k < 8; ++k) {
            const long double time = (k + 1) * halfPeriod;
            const long double radius = k % 2 == 0 ? a * (1 + e) : a * (1 - e);
            const long double t = 2.0L * atFine[k].T - atCoarse[k].T;
            const long double r = 2.0L * atFine[k].R - atCoarse[k].R;
            EXPECT_NEAR(static_cast<double>(t - time), 0.0, 0.01) << "e " << e << " apsis " << k;
            EXPECT_NEAR(static_cast<double>(r - radius), 0.0, 1e-6 * a) << "e " << e << " apsis " << k;
            const long double gridTime = 2.0L * fineGrid.X(static_cast<int>(k)) * 86400.0L -
                                         coarseGrid.X(static_cast<int>(k)) * 86400.0L;
            worstGridTime = std::fmax(worstGridTime, std::fabs(static_cast<double>(gridTime - time)));
        }
        EXPECT_GT(worstGridTime, 0.1) << "e " << e;
    }
}

// Locating apsides changes no bit of the grid points, in either half-sum mode.
TEST(LocatedApsis, GridPointsStayTheSame)
{
    for (const TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusHalfSum}) {
        const TOrbitInputs inputs{0.005, 2.0, 1.57, 0.0, true, mode};
        TMemorySeries plain;
        RunCalculation(inputs, plain);
        TMemorySeries withLocated;
        const std::vector<TLocatedApsis> located = LocatedOf(inputs, withLocated);
        ASSERT_EQ(plain.Count(), withLocated.Count());
        EXPECT_EQ(located.size(), plain.Points().size());
        EXPECT_EQ(std::memcmp(plain.Points().data(), withLocated.Points().data(),
                              plain.Points().size() * sizeof(TChartPoint)),
                  0);
    }
}

} // namespace
