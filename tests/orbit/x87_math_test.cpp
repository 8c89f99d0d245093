#include "orbit/x87_math.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;

// Relative agreement to a few units in the last place of a long double.
::testing::AssertionResult CloseInExtended(long double actual, long double expected)
{
    if (std::fabs(actual - expected) <= 4 * LDBL_EPSILON * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << static_cast<double>(actual) << " is not " << static_cast<double>(expected);
}

// fsincos must give what fsin and fcos give apart; beyond the x87's range
// (and for NaN) the C library answers.
TEST(X87Math, SineAndCosineTogetherEqualApart)
{
    const long double args[] = {0.0L, 1.57L, -3.0L, 355.0L, 1e6L, 0x1p62L, 0x1p63L, 1e30L, -1e300L};
    for (long double x : args) {
        SCOPED_TRACE(static_cast<double>(x));
        long double s, co;
        x87::SinCos(x, s, co);
        EXPECT_EQ(s, x87::Sin(x));
        EXPECT_EQ(co, x87::Cos(x));
        EXPECT_LE(std::fabs(s), 1.0L);
        EXPECT_LE(std::fabs(co), 1.0L);
        EXPECT_NEAR(static_cast<double>(s * s + co * co), 1.0, 1e-15);
    }
    long double s, co;
    x87::SinCos(std::numeric_limits<long double>::quiet_NaN(), s, co);
    EXPECT_TRUE(std::isnan(s) && std::isnan(co));
}

// Inside the x87's range fptan answers, and must agree with the C library
// where both are exact (small arguments), and with its own sine over cosine
// where its reduction of the argument rules (large ones). Twenty calls in a
// row also show that it leaves the register stack as it found it.
TEST(X87Math, TangentInsideAndOutsideTheX87Range)
{
    for (long double x : {1e-10L, 0.5L, -0.5L, 1.0L, 1.5L, -1.5L, 3.0L, -3.0L}) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_TRUE(CloseInExtended(x87::Tan(x), std::tan(x)));
    }
    for (long double x : {100.0L, -355.0L, 1e6L, 0x1p62L}) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_TRUE(CloseInExtended(x87::Tan(x), x87::Sin(x) / x87::Cos(x)));
    }
    EXPECT_EQ(x87::Tan(0.0L), 0.0L);
    long double sum = 0.0L;
    for (int i = 0; i < 20; ++i)
        sum += x87::Tan(0.25L);
    EXPECT_TRUE(CloseInExtended(sum, 20 * std::tan(0.25L)));
    EXPECT_NEAR(static_cast<double>(x87::Tan(1e30L)), static_cast<double>(std::tan(1e30L)), 1e-12);
}

// ArcTan(y) is fpatan with y above 1: atan2(y, 1), the one-argument arc
// tangent in (-pi/2, pi/2). Operands of both signs and on both sides of 1
// tell it from atan2(1, y), which gives atan(1/y) or an angle beyond pi/2.
TEST(X87Math, ArcTanIsAtan2OfYOverOne)
{
    const long double ys[] = {0.5L,   -0.5L,  1.0L,  -1.0L,       2.0L,         -2.0L,  1e-30L, -1e-30L,
                              1e30L, -1e30L, 0.0L,  -0.0L,  0x1p-16000L, -0x1p-16000L, kInf, -kInf};
    for (long double y : ys) {
        SCOPED_TRACE(static_cast<double>(y));
        const long double angle = x87::ArcTan(y);
        EXPECT_EQ(angle, std::atan2(y, 1.0L));
        EXPECT_LE(std::fabs(angle), kHalfPi);
        EXPECT_EQ(std::signbit(angle), std::signbit(y));
        EXPECT_EQ(x87::ArcTan(-y), -angle);
    }
    EXPECT_TRUE(CloseInExtended(x87::ArcTan(2.0L), 1.107148717794090503017065460178537040L));
    EXPECT_TRUE(CloseInExtended(x87::ArcTan(-0.5L), -0.463647609000806116214256231461214402L));
    EXPECT_TRUE(CloseInExtended(x87::ArcTan(1.0L), kHalfPi / 2));
    EXPECT_EQ(x87::ArcTan(kInf), kHalfPi);
    // The inverse of the tangent on the path angles a step meets.
    for (long double theta : {-1.5L, -0.3L, 1e-5L, 0.7L, 1.5L})
        EXPECT_TRUE(CloseInExtended(x87::ArcTan(x87::Tan(theta)), theta)) << static_cast<double>(theta);
}

} // namespace

// Log is ln 2 times log2 x: exact at 1 and at powers of two up to the
// rounding of ln 2, close to the C library's elsewhere; a swapped operand
// order would give log2(ln 2) / x or the like.
TEST(X87Math, LogIsTheNaturalLogarithm)
{
    EXPECT_EQ(x87::Log(1.0L), 0.0L);
    EXPECT_TRUE(CloseInExtended(x87::Log(2.0L), 0.693147180559945309417232121458176568L));
    EXPECT_TRUE(CloseInExtended(x87::Log(0x1p-53L), -53.0L * 0.693147180559945309417232121458176568L));
    for (long double x : {0.1L, 0.5L, 0.999L, 2.718281828459045235360287471352662498L, 1e300L}) {
        SCOPED_TRACE(static_cast<double>(x));
        EXPECT_TRUE(CloseInExtended(x87::Log(x), std::log(x)));
    }
}
