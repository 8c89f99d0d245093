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

// Costs picked so that the answer can be checked by hand: a step sweep of
// 1, 2, 3, 4 s costs 1, 1/2, 1/3 and 1/4.
TEST(TimeLeft, WeighsEachRunByOneOverItsStep)
{
    struct Case {
        const char* what;
        TSweep sweep;
        std::vector<std::size_t> ended;
        double elapsed;
        std::optional<double> left;
    };
    const TSweepAxis steps{TSweepInput::Step, 1.0, 4.0, 4};
    const TSweepAxis angles{TSweepInput::Angle, 0.0, 6.0, 8};
    const Case cases[] = {
        // The quickest run first: 1 s for a cost of 1/4, 1 + 1/2 + 1/3 to come.
        {"the 4 s step ended", SweepOf({steps}), {3}, 1.0, 1.0 * ((1.0 + 0.5 + 1.0 / 3.0) / 0.25)},
        {"the 1 s step ended", SweepOf({steps}), {0}, 6.0, 6.0 * ((0.5 + 1.0 / 3.0 + 0.25) / 1.0)},
        // Every run alike: the time per run.
        {"two of eight angles", SweepOf({angles}), {0, 5}, 4.0, 12.0},
        // The step the fastest axis of a grid: runs 1 and 3 are at 2 s.
        {"a grid", SweepOf({{TSweepInput::Angle, 0.0, 1.0, 2}, {TSweepInput::Step, 1.0, 2.0, 2}}), {1, 3}, 2.0,
         2.0 * (2.0 / 1.0)},
        {"an end counts once", SweepOf({angles}), {0, 0, 5, 5}, 4.0, 12.0},
        {"none ended", SweepOf({angles}), {}, 3.0, std::nullopt},
        {"all ended", SweepOf({steps}), {0, 1, 2, 3}, 9.0, 0.0},
        // Refused steps cost nothing and tell nothing about the others.
        {"only refused steps ended", SweepOf({{TSweepInput::Step, -1.0, 1.0, 3}}), {0, 1}, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        TTimeLeft left(c.sweep);
        for (std::size_t index : c.ended)
            left.Ended(index, true);
        const std::optional<double> seconds = left.Seconds(c.elapsed);
        ASSERT_EQ(seconds.has_value(), c.left.has_value()) << c.what;
        if (c.left) {
            EXPECT_NEAR(*seconds, *c.left, 1e-12 * *c.left) << c.what;
        }
    }
}

// A run finished after the others keeps the estimate up to date.
TEST(TimeLeft, FollowsTheRunsAsTheyEnd)
{
    TTimeLeft left(SweepOf({{TSweepInput::Step, 1.0, 4.0, 4}}));
    left.Ended(3, true);
    left.Ended(2, true);
    // The 3 s and 4 s steps (7/12) took 7 s: the 1 s and 2 s steps (18/12) take 18.
    EXPECT_NEAR(*left.Seconds(7.0), 18.0, 1e-12);
    left.Ended(1, true);
    left.Ended(0, true);
    EXPECT_EQ(*left.Seconds(20.0), 0.0);
}

// Refused and failed runs end at once: they count as done, but the pace
// comes from the runs that computed, and until one has there is no time.
TEST(TimeLeft, OnlyComputedRunsSetThePace)
{
    struct TEnd {
        std::size_t index;
        bool computed;
    };
    struct Case {
        const char* what;
        TSweep sweep;
        std::vector<TEnd> ended;
        double elapsed;
        std::optional<double> left;
    };
    // 0.0001 s is too small to reach the end time: refused, at no cost.
    const TSweepAxis refusedFirst{TSweepInput::Step, 0.0001, 2.0001, 3};
    const TSweepAxis angles{TSweepInput::Angle, 0.0, 6.0, 8};
    const Case cases[] = {
        {"the refused step alone", SweepOf({refusedFirst}), {{0, false}}, 0.5, std::nullopt},
        {"then a computed one", SweepOf({refusedFirst}), {{0, false}, {2, true}}, 2.0, 2.0 * (2.0001 / 1.0001)},
        {"a failed run alone", SweepOf({angles}), {{0, false}}, 3.0, std::nullopt},
        // Seven runs of the same cost: a failed one counts as done, not in the pace.
        {"a failed and a computed run", SweepOf({angles}), {{0, false}, {1, true}}, 4.0, 4.0 * 6.0},
        // A grid of steps by angles whose first three runs are refused.
        {"a grid's refused first row", SweepOf({{TSweepInput::Step, 0.0001, 2.0, 2}, ThreeAngles()}),
         {{0, false}, {1, false}, {2, false}}, 1.0, std::nullopt},
        {"and one computed run after it", SweepOf({{TSweepInput::Step, 0.0001, 2.0, 2}, ThreeAngles()}),
         {{0, false}, {1, false}, {2, false}, {3, true}}, 1.0, 2.0},
    };
    for (const Case& c : cases) {
        TTimeLeft left(c.sweep);
        for (const TEnd& end : c.ended)
            left.Ended(end.index, end.computed);
        const std::optional<double> seconds = left.Seconds(c.elapsed);
        ASSERT_EQ(seconds.has_value(), c.left.has_value()) << c.what;
        if (c.left) {
            EXPECT_NEAR(*seconds, *c.left, 1e-12 * *c.left) << c.what;
        }
    }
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
