/*
 * Checks how a sweep's axes become runs: the value at each place on an axis, the inputs of the run
 * at each index, the number of runs, their division into shares, and the names of the inputs. An
 * axis holds both its ends and a count of values, and a run's index picks one value from each
 * axis, laid over the base inputs. Values are compared exactly, without a tolerance, because the
 * grid promises particular doubles.
 */
#include "jobs/sweep.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Each value is the double nearest to the exact decimal of the grid: the
// sums in doubles would give the values in the comments.
TEST(Sweep, ValuesAreTheNearestDoublesToTheExactGrid)
{
    struct Case {
        double from;
        double to;
        std::size_t count;
        std::size_t i;
        double value;
    };
    // Value i is From + (To - From) * i / (count - 1), so 0 to 0.3 in 11 values has 0.3 * 7 / 10 =
    // 0.21 at i = 7. From may lie above To: 0.7 down to 0.1 in 4 values steps by -0.2, giving 0.5
    // at i = 1.
    const Case cases[] = {
        {0.5, 9.0, 1, 0, 0.5},     // one value: From
        {0.0, 1.0, 5, 1, 0.25},
        {0.0, 1.0, 5, 3, 0.75},
        {0.0, 0.3, 10, 3, 0.1},    // 0.09999999999999999
        {0.0, 0.3, 11, 7, 0.21},   // 0.21000000000000002
        {0.7, 0.1, 4, 3, 0.1},     // the last is To exactly: 0.09999999999999998
        {0.7, 0.1, 4, 1, 0.5},
        {0.1, 1.0, 10, 9, 1.0},    // 0.9999999999999999
        {0.1, 1.0, 10, 0, 0.1},
        {-1.0, 1.0, 3, 1, 0.0},
        {0.001, 0.01, 10, 5, 0.006},    // 0.006000000000000001
        {0.001, 0.01, 10, 2, 0.003},
        {-0.3, 0.3, 7, 4, 0.1},         // 0.09999999999999998
        {-0.3, 0.3, 7, 1, -0.2},
        {0.0, 6.2832, 7, 1, 1.0472},
        {0.0, 6.2832, 7, 5, 5.236},     // 5.236000000000001
        {0.0, 1.0, 3, 1, 0.5},
        {0.0, 1.0, 4, 1, 1.0 / 3.0},    // a quotient with no end of decimals
        {1e-5, 2e-5, 3, 1, 1.5e-5},
        {0.0, 1e300, 3, 1, 5e299},      // too large for the exact sum: the sum in doubles
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << ":" << k.to << ":" << k.count << " value " << k.i);
        const TSweepAxis axis{TSweepInput::Angle, k.from, k.to, k.count};
        EXPECT_EQ(SweepValue(axis, k.i), k.value);
    }
}

// The grid runs through every combination, the last axis fastest, over
// the base inputs it does not vary.
TEST(Sweep, GridVariesTheLastAxisFastest)
{
    TSweep sweep;
    // The base eccentricity 0.005 is on no grid point, so it would show up if the axis failed to
    // replace it.
    sweep.Base = TOrbitInputs{0.005, 2.0, 1.57, 3.5, false, pmAxisMinusRadius};
    sweep.Axes = {{TSweepInput::Eccentricity, 0.0, 0.01, 2}, {TSweepInput::Step, 1.0, 3.0, 3}};
    ASSERT_EQ(SweepRunCount(sweep), 6u);
    const double expected[6][2] = {{0.0, 1.0}, {0.0, 2.0}, {0.0, 3.0}, {0.01, 1.0}, {0.01, 2.0}, {0.01, 3.0}};
    for (std::size_t index = 0; index < 6; ++index) {
        SCOPED_TRACE(index);
        // With 3 steps to each eccentricity, index 4 is 1 * 3 + 1: the second eccentricity, 0.01,
        // with the second step, 2.0.
        const TOrbitInputs inputs = SweepRunInputs(sweep, index);
        EXPECT_EQ(inputs.Eccentricity, expected[index][0]);
        EXPECT_EQ(inputs.Step, expected[index][1]);
        EXPECT_EQ(inputs.StartAngle, 1.57);
        EXPECT_EQ(inputs.VelocityIncrement, 3.5);
        EXPECT_FALSE(inputs.DriftOn);
        EXPECT_EQ(inputs.Mode, pmAxisMinusRadius);
    }

    // The other two inputs, as axes: indexes 1 and 2 differ in both, so swapped axes would fail.
    sweep.Axes = {{TSweepInput::Angle, 0.0, 1.0, 2}, {TSweepInput::VelocityIncrement, -1.0, 1.0, 2}};
    EXPECT_EQ(SweepRunInputs(sweep, 1).StartAngle, 0.0);
    EXPECT_EQ(SweepRunInputs(sweep, 1).VelocityIncrement, 1.0);
    EXPECT_EQ(SweepRunInputs(sweep, 2).StartAngle, 1.0);
    EXPECT_EQ(SweepRunInputs(sweep, 2).VelocityIncrement, -1.0);
}

TEST(Sweep, RunCountIsTheProductOrNothingWhenTooLarge)
{
    TSweep sweep;
    // No axes still means one run, that of the base inputs: the empty product is 1.
    EXPECT_EQ(SweepRunCount(sweep), 1u);
    // Where size_t has 64 bits, half is 2^32: half * (half - 1) is 2^64 - 2^32 and fits, while
    // half * half is 2^64, one more than the largest value.
    const std::size_t half = std::size_t(1) << (std::numeric_limits<std::size_t>::digits / 2);
    sweep.Axes = {{TSweepInput::Angle, 0.0, 1.0, half}, {TSweepInput::Step, 1.0, 2.0, half - 1}};
    EXPECT_EQ(SweepRunCount(sweep), half * (half - 1));
    sweep.Axes[1].Count = half;
    EXPECT_FALSE(SweepRunCount(sweep).has_value());
}

// The shares in order cover every run once, contiguous, the longer ones first.
TEST(Sweep, PartsAreContiguousNearlyEqualShares)
{
    struct Case {
        std::size_t runs;
        std::size_t parts;
        std::vector<std::size_t> lasts; // Last of each share
    };
    // Ten runs in 3 shares are 4, 3 and 3 long, ending at 4, 7 and 10. With more shares than runs
    // the surplus ones are empty, First equal to Last.
    const Case cases[] = {
        {10, 3, {4, 7, 10}},
        {9, 3, {3, 6, 9}},
        {2, 5, {1, 2, 2, 2, 2}},
        {7, 1, {7}},
        {0, 2, {0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.runs << " runs in " << k.parts);
        // Last is one past the share's final run, so it must be the First of the next share.
        std::size_t first = 0;
        for (std::size_t part = 1; part <= k.parts; ++part) {
            const TRunRange range = SweepPart(k.runs, part, k.parts);
            EXPECT_EQ(range.First, first);
            EXPECT_EQ(range.Last, k.lasts[part - 1]);
            first = range.Last;
        }
    }
    // At the largest run count, multiplying runs by the part number would wrap around, so the
    // bounds have to be found without that product.
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(SweepPart(most, 7, 7).Last, most);
    EXPECT_EQ(SweepPart(most, 7, 7).First, SweepPart(most, 6, 7).Last);
}

TEST(Sweep, InputsByName)
{
    const TSweepInput inputs[] = {TSweepInput::Eccentricity, TSweepInput::Step, TSweepInput::Angle,
                                  TSweepInput::VelocityIncrement};
    const char* const names[] = {"eccentricity", "step", "angle", "dv"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_STREQ(SweepInputName(inputs[k]), names[k]);
        TSweepInput read = TSweepInput::Eccentricity;
        EXPECT_TRUE(ParseSweepInputName(names[k], read));
        EXPECT_EQ(read, inputs[k]);
    }
    // The CSV's column names read as the same inputs.
    const char* const columns[] = {"e", "dt", "phi0", "dv"};
    for (std::size_t k = 0; k < 4; ++k) {
        TSweepInput read = TSweepInput::Eccentricity;
        EXPECT_TRUE(ParseSweepInputName(columns[k], read)) << columns[k];
        EXPECT_EQ(read, inputs[k]) << columns[k];
    }
    TSweepInput untouched = TSweepInput::Step;
    // A name must match whole and in the same case: neither a prefix nor a trailing space is
    // accepted.
    for (const char* bad : {"", "Step", "E", "ecc", "phi", "dv "})
        EXPECT_FALSE(ParseSweepInputName(bad, untouched)) << bad;
    // A failed parse leaves the caller's value as it was.
    EXPECT_EQ(untouched, TSweepInput::Step);
}

} // namespace
