// The linear band's half-width and the nearest-rank percentile.

#include "jobs/uncertainty_band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LinearBand, IsTheRootSumOfSquaresOfTheGivenInputs)
{
    TInputSigmas sigmas;
    sigmas.Of[siEccentricity] = 1e-4;
    sigmas.Of[siStartAngle] = 0.01;
    TTangents tangents;
    tangents.By[siEccentricity] = 3e4; // 3 m at 1 sigma
    tangents.By[siStartAngle] = -400;  // 4 m
    tangents.By[siVelocityIncrement] = 1e6;
    tangents.By[siDrift] = kNaN; // no sigma: it counts for nothing
    EXPECT_DOUBLE_EQ(LinearBandHalfWidth(tangents, sigmas), 5.0);

    sigmas.Of[siDrift] = 0.1; // given: an undefined derivative leaves the band undefined
    EXPECT_TRUE(std::isnan(LinearBandHalfWidth(tangents, sigmas)));
}

TEST(NearestRankPercentile, PicksTheValueOfRankCeilPnOver100)
{
    std::vector<double> thousand(1000);
    std::iota(thousand.begin(), thousand.end(), 1.0);
    std::shuffle(thousand.begin(), thousand.end(), std::mt19937(1));
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);
    const struct {
        std::vector<double> Values;
        double Percent;
        double Expected;
    } cases[] = {
        {thousand, 2.5, 25.0},   {thousand, 50.0, 500.0}, {thousand, 97.5, 975.0}, {thousand, 100.0, 1000.0},
        // 7 / 100 * 100 rounds to just above 7: the rank is of p n, then / 100.
        {thousand, 0.01, 1.0},   {hundred, 7.0, 7.0},   {{3.0, 1.0, 2.0}, 50.0, 2.0}, {{4.0, 1.0, 3.0, 2.0}, 50.0, 2.0},
        {{7.0}, 2.5, 7.0},       {{7.0}, 97.5, 7.0},      {{kNaN, 1.0, 2.0}, 50.0, 2.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestRankPercentile(c.Values, c.Percent), c.Expected) << c.Percent << " of " << c.Values.size();
    EXPECT_TRUE(std::isnan(NearestRankPercentile({}, 50.0)));
    EXPECT_TRUE(std::isnan(NearestRankPercentile({1.0, kNaN, 2.0}, 100.0)));
}

} // namespace
