/*
 * Checks the smoothing of one series into another: n raw points give n - 2, each weighing a point
 * with its two neighbours. A successful call empties the source series and replaces the target's
 * contents. With fewer than three points it throws and leaves the source as it was. All tests pass
 * the same two work arrays, so a call may find them at the size an earlier one left.
 */
#include "orbit/errors.h"
#include "orbit/smoothing.h"

#include "failure_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// X runs 0.25, 0.50, 0.75 and so on; quarters are exact in binary, so the tests can compare X with
// plain equality.
TMemorySeries SeriesOf(const std::vector<double>& ys)
{
    TMemorySeries s;
    for (std::size_t i = 0; i < ys.size(); ++i)
        s.Append(0.25 * static_cast<double>(i + 1), ys[i]);
    return s;
}

// Work arrays, as a caller keeps them.
std::vector<double> SmoothX;
std::vector<double> SmoothY;

struct SmoothCase {
    const char* name;
    std::vector<double> raw;
    std::vector<double> smoothed;
};

TEST(Smoothing, WeightsAQuarterAHalfAQuarter)
{
    const double c = 26656000.0;
    const double twoTo53 = 9007199254740992.0;
    // Worked for the first case: (1 + 2 * 2 + 7) / 4 = 3. In the alternating case the offsets
    // cancel: 15 - 2 * 15 + 15 = 0.
    const SmoothCase cases[] = {
        {"three points", {1.0, 2.0, 7.0}, {3.0}},
        {"constant", {c, c, c, c, c}, {c, c, c}},
        {"alternating", {c + 15, c - 15, c + 15, c - 15, c + 15, c - 15}, {c, c, c, c}},
        // In doubles (2^53 + 1) / 2 would round first and give 2^51.
        {"extended sums", {1.0, 0.5, twoTo53}, {2251799813685248.5}},
    };
    for (const SmoothCase& k : cases) {
        SCOPED_TRACE(k.name);
        TMemorySeries series1 = SeriesOf(k.raw);
        TMemorySeries series2;
        SmoothApsisSeries(series1, series2, SmoothX, SmoothY);
        EXPECT_EQ(series1.Count(), 0);
        ASSERT_EQ(series2.Count(), static_cast<int>(k.smoothed.size()));
        for (int i = 0; i < series2.Count(); ++i) {
            EXPECT_EQ(series2.X(i), 0.25 * (i + 2)) << "point " << i; // the X of the middle point
            EXPECT_EQ(series2.Y(i), k.smoothed[static_cast<std::size_t>(i)]) << "point " << i;
        }
        // The work array must end at the result's size, even after a longer case: four points,
        // then one.
        EXPECT_EQ(SmoothX.size(), k.smoothed.size());
    }
}

TEST(Smoothing, ReplacesWhateverTheSmoothedSeriesHeld)
{
    // One stale point is fewer than the two results, four are more; neither may survive.
    for (int stale : {1, 4}) {
        TMemorySeries series1 = SeriesOf({1.0, 2.0, 3.0, 4.0});
        TMemorySeries series2 = SeriesOf(std::vector<double>(static_cast<std::size_t>(stale), -1.0));
        SmoothApsisSeries(series1, series2, SmoothX, SmoothY);
        ASSERT_EQ(series2.Count(), 2) << stale << " stale points";
        EXPECT_EQ(series2.Y(0), 2.0);
        EXPECT_EQ(series2.Y(1), 3.0);
    }
}

TEST(Smoothing, TooFewPointsFail)
{
    struct Case {
        int points;
        const char* message;
        // With two points the target is already emptied when the failure comes; with none or one
        // it keeps its two points.
        bool series2Emptied;
    };
    const Case cases[] = {
        {0, "Range check error", false},
        {1, "Range check error", false},
        {2, "List index out of bounds (2)", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.points);
        TMemorySeries series1 = SeriesOf(std::vector<double>(static_cast<std::size_t>(k.points), 5.0));
        TMemorySeries series2 = SeriesOf({7.0, 8.0});
        EXPECT_EQ(MessageOf<TOrbitError>([&] { SmoothApsisSeries(series1, series2, SmoothX, SmoothY); }), k.message);
        EXPECT_EQ(series1.Count(), k.points);
        EXPECT_EQ(series2.Count(), k.series2Emptied ? 0 : 2);
    }
}

} // namespace
