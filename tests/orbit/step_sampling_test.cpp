#include "orbit/errors.h"
#include "orbit/integrate_loop.h"
#include "orbit/run.h"
#include "orbit/step_sampling.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The radius mode samples when K dt lands on 1000 s, then every
// 1000 / dt + 1 steps; no sample when no whole K lands on it.
TEST(RadiusSampleSteps, FirstStepsAndSpacing)
{
    struct TCase {
        double Step;
        std::vector<std::int32_t> First;
    };
    const TCase cases[] = {
        {2.0, {500, 1001, 1502}},
        {2.5, {400, 801, 1202}},
        {1000.0, {1, 3, 5}},
    };
    for (const TCase& c : cases) {
        const std::vector<std::int32_t> steps = RadiusSampleSteps(c.Step);
        ASSERT_GE(steps.size(), c.First.size()) << "dt " << c.Step;
        EXPECT_EQ(std::vector<std::int32_t>(steps.begin(), steps.begin() + 3), c.First) << "dt " << c.Step;
    }
    EXPECT_TRUE(RadiusSampleSteps(3.0).empty()); // 333 x 3 and 334 x 3 miss 1000
    EXPECT_THROW(RadiusSampleSteps(0.0), TStepRefused);
}

// The loop hands the observer every step once, in order, from step 1 to the
// first step that ends past the end time (at dt 40: 59076 x 40 = 2363040 s
// is not past it, 59077 x 40 is), each with the state the step started from;
// an observer that is done ends it before the next step, and a progress
// report that says stop ends it after the step it was told at.
TEST(IntegrateLoop, ObserverSeesEveryStepUntilTheEnd)
{
    struct TCounter {
        std::int32_t Limit = INT32_MAX;
        std::int32_t Last = 0;
        bool InOrder = true;
        bool Chained = true;
        TOrbitState Previous;
        bool Done() const { return Last >= Limit; }
        void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStepResult& step)
        {
            InOrder = InOrder && stepIndex == Last + 1;
            Chained = Chained && std::memcmp(&before, &Previous, sizeof before) == 0;
            Previous = step.State;
            Last = stepIndex;
        }
    };
    TOrbitInputs inputs = DefaultInputs();
    inputs.Step = 40.0;
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);

    TCounter whole;
    whole.Previous = start.State;
    EXPECT_TRUE(IntegrateLoop(inputs, constants, start.State, whole, {}));
    EXPECT_EQ(whole.Last, 59077);
    EXPECT_TRUE(whole.InOrder);
    EXPECT_TRUE(whole.Chained);

    TCounter early;
    early.Limit = 70000 - 59077; // done before the end time
    early.Previous = start.State;
    EXPECT_TRUE(IntegrateLoop(inputs, constants, start.State, early, {}));
    EXPECT_EQ(early.Last, early.Limit);

    // Stopped at the first progress report, after step 65536 at dt 2.
    TCounter stopped;
    stopped.Previous = start.State;
    inputs.Step = 2.0;
    EXPECT_FALSE(IntegrateLoop(inputs, constants, start.State, stopped, [](double) { return false; }));
    EXPECT_EQ(stopped.Last, kStepsPerProgressReport);
}

// The first sample step lands K dt on 1000 s exactly in extended precision:
// every step the refusal names does, 3 s and 0.1 s (not a binary fraction)
// do not, nor a step that no run takes.
TEST(RadiusSampleSteps, FirstSampleStepOrNone)
{
    const std::int32_t expected[] = {2000, 1000, 500, 400, 250, 200, 125};
    for (std::size_t k = 0; k < std::size(kStepsLandingOnSamples); ++k)
        EXPECT_EQ(FirstRadiusSampleStep(kStepsLandingOnSamples[k]), expected[k]) << kStepsLandingOnSamples[k];
    for (const double dt : {3.0, 0.1, 7.0, 0.0, -2.0, 1e-300, HUGE_VAL, std::nan("")})
        EXPECT_EQ(FirstRadiusSampleStep(dt), 0) << dt;
    EXPECT_EQ(FirstRadiusSampleStep(1000.0), 1);
}

// Sampled at the radius mode's own steps, the run gives that mode's points
// bit for bit, the last one past the end time included.
TEST(RunSampledAtSteps, AtTheRadiusModesStepsGivesItsPoints)
{
    for (const double dt : {2.0, 2.5, 40.0}) {
        TOrbitInputs inputs = DefaultInputs(pmAxisMinusRadius);
        inputs.Step = dt;
        TMemorySeries own;
        RunCalculation(inputs, own);
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TInitialState start = InitialState(inputs, constants);
        TMemorySeries sampled;
        EXPECT_TRUE(RunSampledAtSteps(inputs, constants, start, RadiusSampleSteps(dt), sampled));
        ASSERT_EQ(sampled.Count(), own.Count()) << "dt " << dt;
        for (int k = 0; k < own.Count(); ++k) {
            ASSERT_TRUE(SameBits(sampled.Points()[k], own.Points()[k])) << "dt " << dt << ", point " << k;
        }
    }
}

// A run at dt / 2 read at steps 2 I lands on the instants I dt.
TEST(RunSampledAtSteps, HalfStepAtDoubledIndicesSharesTheInstants)
{
    TOrbitInputs inputs = DefaultInputs(pmAxisMinusRadius);
    inputs.Step = 1.0;
    std::vector<std::int32_t> doubled;
    for (const std::int32_t step : RadiusSampleSteps(2.0))
        doubled.push_back(2 * step);
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    TMemorySeries sampled;
    RunSampledAtSteps(inputs, constants, InitialState(inputs, constants), doubled, sampled);
    TMemorySeries primary;
    RunCalculation(DefaultInputs(pmAxisMinusRadius), primary);
    ASSERT_EQ(sampled.Count(), primary.Count());
    for (int k = 0; k < primary.Count(); ++k)
        ASSERT_EQ(sampled.X(k), primary.X(k)) << "point " << k;
}

TEST(RunSampledAtSteps, StopsWhenProgressSaysSo)
{
    TOrbitInputs inputs = DefaultInputs(pmAxisMinusRadius);
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    TMemorySeries sampled;
    EXPECT_FALSE(RunSampledAtSteps(inputs, constants, InitialState(inputs, constants), RadiusSampleSteps(2.0),
                                   sampled, [](double) { return false; }));
    EXPECT_LT(sampled.Count(), 200);
}

} // namespace
