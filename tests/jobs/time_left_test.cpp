#include "jobs/time_left.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace {

TSweepAxis ThreeAngles() { return {TSweepInput::Angle, 0.0, 2.0, 3}; }

TSweep SweepOf(std::vector<TSweepAxis> axes)
{
    TSweep sweep;
    sweep.Base = DefaultInputs(pmHalfSumOfApsides);
    sweep.Axes = std::move(axes);
    return sweep;
}

struct TEnd {
    std::size_t index;
    bool computed;
    double seconds;
};

struct TCase {
    const char* what;
    TSweep sweep;
    unsigned workers;
    std::vector<TEnd> ended;
    std::optional<double> left;
};

void Check(const TCase& c)
{
    TTimeLeft left(c.sweep, c.workers);
    for (const TEnd& end : c.ended)
        left.Ended(end.index, end.computed, end.seconds);
    const std::optional<double> seconds = left.Seconds();
    ASSERT_EQ(seconds.has_value(), c.left.has_value()) << c.what;
    if (c.left) {
        EXPECT_NEAR(*seconds, *c.left, 1e-12 * (1.0 + *c.left)) << c.what;
    }
}

// Costs picked so that the answer can be checked by hand: a step sweep of
// 1, 2, 3, 4 s costs 1, 1/2, 1/3 and 1/4; runs of equal cost c leave c out
// of the answer. Left = cost waiting × seconds per cost ÷ the workers busy.
TEST(TimeLeft, WeighsEachRunByOneOverItsStepAndSharesAmongTheWorkers)
{
    const TSweepAxis steps{TSweepInput::Step, 1.0, 4.0, 4};
    const TSweepAxis angles{TSweepInput::Angle, 0.0, 6.0, 8};
    const TCase cases[] = {
        // The quickest run first, 1 s for a cost of 1/4: 4 s a unit of cost;
        // 1 + 1/2 + 1/3 to come.
        {"the 4 s step ended", SweepOf({steps}), 1, {{3, true, 1.0}}, 11.0 / 6.0 * 4.0},
        // Six runs of 3 s to come on two workers.
        {"two of eight angles", SweepOf({angles}), 2, {{0, true, 3.0}, {5, true, 3.0}}, 9.0},
        {"an end counts once", SweepOf({angles}), 2, {{0, true, 3.0}, {0, true, 3.0}, {5, true, 3.0}, {5, true, 3.0}},
         9.0},
        // One run of 2 s left on four workers: only one of them is busy.
        {"fewer runs than workers", SweepOf({angles}), 4,
         {{0, true, 2.0}, {1, true, 2.0}, {2, true, 2.0}, {3, true, 2.0}, {4, true, 2.0}, {5, true, 2.0}, {6, true, 2.0}},
         2.0},
        {"none ended", SweepOf({angles}), 2, {}, std::nullopt},
        {"all ended", SweepOf({steps}), 2, {{0, true, 1.0}, {1, true, 1.0}, {2, true, 1.0}, {3, true, 1.0}}, 0.0},
    };
    for (const TCase& c : cases)
        Check(c);
}

// Refused and failed runs end at once: they count as done, but the pace
// comes from the runs that computed, and until one has there is no time.
TEST(TimeLeft, OnlyComputedRunsSetThePace)
{
    // 0.0001 s is too small to reach the end time: refused, at no cost.
    const TSweepAxis refusedFirst{TSweepInput::Step, 0.0001, 2.0001, 3};
    const TSweepAxis angles{TSweepInput::Angle, 0.0, 6.0, 8};
    const TSweep grid = SweepOf({{TSweepInput::Step, 0.0001, 2.0, 2}, ThreeAngles()});
    const TCase cases[] = {
        {"the refused step alone", SweepOf({refusedFirst}), 1, {{0, false, 0.0}}, std::nullopt},
        // 2 s for a cost of 1/2.0001; the 1.0001 s step to come.
        {"then a computed one", SweepOf({refusedFirst}), 1, {{0, false, 0.0}, {2, true, 2.0}}, 2.0 * 2.0001 / 1.0001},
        {"a failed run alone", SweepOf({angles}), 1, {{0, false, 0.1}}, std::nullopt},
        // Six runs of 4 s to come; the failed one's time is not the pace.
        {"a failed and a computed run", SweepOf({angles}), 1, {{0, false, 0.1}, {1, true, 4.0}}, 24.0},
        // A grid of steps by angles whose first three runs are refused.
        {"a grid's refused first row", grid, 2, {{0, false, 0.0}, {1, false, 0.0}, {2, false, 0.0}}, std::nullopt},
        // Then a run of cost 1/2 in 1 s: two of them left on two workers.
        {"and one computed run after it", grid, 2,
         {{0, false, 0.0}, {1, false, 0.0}, {2, false, 0.0}, {3, true, 1.0}}, 1.0},
    };
    for (const TCase& c : cases)
        Check(c);
}

// A run finished after the others keeps the estimate up to date.
TEST(TimeLeft, FollowsTheRunsAsTheyEnd)
{
    TTimeLeft left(SweepOf({{TSweepInput::Step, 1.0, 4.0, 4}}), 1);
    left.Ended(3, true, 4.0);
    left.Ended(2, true, 4.0);
    // 8 s for 1/4 + 1/3: 96/7 s a unit; 1 + 1/2 to come.
    EXPECT_NEAR(*left.Seconds(), 1.5 * 96.0 / 7.0, 1e-12);
    left.Ended(1, true, 6.0);
    left.Ended(0, true, 12.0);
    EXPECT_EQ(*left.Seconds(), 0.0);
}

// Listed runs, and chosen ones, are weighed by their own steps, by position.
TEST(TimeLeft, WeighsListedAndChosenRunsByTheirOwnSteps)
{
    TRunList listed{SweepOf({}), std::vector<TOrbitInputs>(3, DefaultInputs(pmHalfSumOfApsides)), std::nullopt};
    (*listed.Listed)[0].Step = 1.0;
    (*listed.Listed)[1].Step = 4.0;
    (*listed.Listed)[2].Step = 2.0;
    TTimeLeft left(listed, 0, 3, 1);
    left.Ended(0, true, 2.0); // 2 s a unit; 1/4 + 1/2 to come
    EXPECT_DOUBLE_EQ(*left.Seconds(), 1.5);

    // Of the grid's steps 1, 2, 3, 4 only the second and the fourth.
    const TRunList chosen{SweepOf({{TSweepInput::Step, 1.0, 4.0, 4}}), std::nullopt, ChooseRuns({{1, 2}, {3, 4}})};
    TTimeLeft some(chosen, 0, 2, 1);
    some.Ended(1, true, 1.0); // 4 s a unit; 1/2 to come
    EXPECT_DOUBLE_EQ(*some.Seconds(), 2.0);
}

TEST(TimeLeft, RunCostIsOneOverTheStepOrNothingWhenRefused)
{
    EXPECT_EQ(RunCost(2.0), 0.5);
    EXPECT_EQ(RunCost(0.0), 0.0);
    EXPECT_EQ(RunCost(-1.0), 0.0);
    // The step counter would overflow before the end time.
    EXPECT_EQ(RunCost(0.0001), 0.0);
    EXPECT_EQ(RunCost(0.01), 100.0);
    EXPECT_TRUE(RunComputed(TRunOutcome::Finished));
    EXPECT_FALSE(RunComputed(TRunOutcome::Refused));
    EXPECT_FALSE(RunComputed(TRunOutcome::Faulted));
}

} // namespace
