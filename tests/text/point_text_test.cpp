/*
 * Checks how numbers become text for people and spreadsheets: point lists for pasting, input
 * values on the screen and labels of kept curves. Expected texts are written out in full, with the
 * decimal separator passed in by each test, so no result depends on the locale. Exact output is
 * also read back to the same double, while rounded output is compared with its literal alone.
 */
#include "text/point_text.h"

#include "orbit/point_series.h"
#include "tests/text/text_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// "дни<TAB>метры<LF>" byte for byte, as a spreadsheet receives it.
const std::string kHeaderBytes = "\xD0\xB4\xD0\xBD\xD0\xB8\t\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80\xD1\x8B\n";
const std::string kArabicSeparator = "\xD9\xAB"; // U+066B, two bytes

// Builds the series by appending, so the order of the points is the order of the lines expected
// from it.
TMemorySeries SeriesOf(const std::vector<TChartPoint>& points)
{
    TMemorySeries series;
    for (const TChartPoint& point : points)
        series.Append(point.X, point.Y);
    return series;
}

TEST(PointsText, WritesAHeaderAndOneLinePerPoint)
{
    // One fixture serves both separators: only the decimal mark may change between them. It has a
    // whole number, which gets no mark at all (3), a value of 17 digits and exponents of both
    // signs.
    const std::vector<TChartPoint> fixture{
        {0.25, 26656005.38}, {1.5, -0.5}, {3.0, 0.1 + 0.2}, {27.35, 1e-7}, {30.0, 1e21}};
    struct {
        const char* name;
        std::vector<TChartPoint> points;
        std::string separator;
        std::string bytes;
    } const cases[] = {
        {"point", fixture, ".",
         kHeaderBytes + "0.25\t26656005.38\n"
                        "1.5\t-0.5\n"
                        "3\t0.30000000000000004\n"
                        "27.35\t1e-07\n"
                        "30\t1e+21\n"},
        {"comma", fixture, ",",
         kHeaderBytes + "0,25\t26656005,38\n"
                        "1,5\t-0,5\n"
                        "3\t0,30000000000000004\n"
                        "27,35\t1e-07\n"
                        "30\t1e+21\n"},
        {"a separator of two bytes", {{0.5, 1234567.125}}, kArabicSeparator,
         kHeaderBytes + "0\xD9\xAB" "5\t1234567\xD9\xAB" "125\n"},
        {"no points: the header alone", {}, ",", kHeaderBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointsText(SeriesOf(c.points), c.separator), c.bytes);
    }
}

// Reads one number written by ShortestNumberText back, without the locale.
bool ReadBack(std::string text, const std::string& separator, double& value)
{
    // ReadNumber takes the C locale's form, so the separator is turned back into a point. Only the
    // first one is replaced: a second would make the number unreadable and fail the test, as it
    // should. A whole number has none and passes unchanged.
    const std::string::size_type at = text.find(separator);
    if (at != std::string::npos)
        text.replace(at, separator.size(), ".");
    return ReadNumber(text, value);
}

TEST(ShortestNumberText, ReadsBackAsTheSameDouble)
{
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"a day of a sample", 1000.0 / 86400.0},
        {"a third", 1.0 / 3.0},
        {"binary noise", 0.1 + 0.2},
        {"half-sum", 26656005.384615384},
        {"negative zero", -0.0},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min()},
        {"largest double", std::numeric_limits<double>::max()},
        {"2^53 + 2", 9007199254740994.0},
        {"large, shortest in exponent form", 1.2345678901234567e+20},
    };
    for (const auto& c : cases) {
        // The list must have one element type to be deduced, hence c_str() beside the two
        // literals; each entry becomes a std::string of its own.
        for (const std::string separator : {".", ",", kArabicSeparator.c_str()}) {
            const std::string text = ShortestNumberText(c.value, separator);
            SCOPED_TRACE(std::string(c.name) + ": " + text);
            double read = 0.0;
            // Stops the test here on failure, since read would still hold 0 and the comparison of
            // bits would mean nothing.
            ASSERT_TRUE(ReadBack(text, separator, read));
            EXPECT_TRUE(SameBits(read, c.value));
            // No grouping: the separator is the only mark besides digits, sign and exponent.
            EXPECT_EQ(text.find(separator == "," ? '.' : ','), std::string::npos);
        }
    }
}

} // namespace

// Inputs on the screen: at most six significant digits, the rest rounded
// off, nothing added to a value that needs fewer.
TEST(InputValueText, RoundsToSixSignificantDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before the choice of form: 1234567 becomes 1.23457e6 and is written 1234570,
    // without an exponent, while 1.5e-7 keeps one. Noise in the last bits, as in
    // 0.006000000000000001, disappears.
    const Case cases[] = {
        {0.006000000000000001, "0,006"},
        {0.6499862068965517, "0,649986"},
        {1.57, "1,57"},
        {2.0, "2"},
        {-0.09999999999999998, "-0,1"},
        {1234567.0, "1234570"},
        {0.0, "0"},
        {5.236000000000001, "5,236"},
        {1.5e-7, "1,5e-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InputValueText(c.value, ","), c.text);
    }
}

namespace {

// Labels of kept curves: six digits unless neighbours need more, never
// more than the 17 that any double reads back from.
TEST(DistinguishingDigits, TakesWhatTellsEachValueApart)
{
    // In the cases below 0.0050000001 has eight significant digits, so at seven it still reads
    // 0.005 and both of the pair need 8. Equal values cannot be told apart by any count and stay
    // at 6. A double next to 0.1 differs from it only at the 17th digit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char* name;
        std::vector<double> values;
        std::vector<int> digits;
    } const cases[] = {
        {"apart at six", {0.005, 0.006, 2.0}, {6, 6, 6}},
        {"alike", {0.005, 0.005}, {6, 6}},
        {"apart at the eighth digit", {0.005, 0.0050000001}, {8, 8}},
        {"only the close pair grows", {0.005, 0.0050000001, 0.007}, {8, 8, 6}},
        {"neighbouring doubles", {0.1, std::nextafter(0.1, 1.0)}, {17, 17}},
        {"a NaN names nothing", {nan, 1.0, 1.0000001}, {6, 8, 8}},
        {"one value", {3.14159}, {6}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistinguishingDigits(c.values), c.digits) << c.name;
}

// Two steps: round to the given count of significant digits, then write the result in its shortest
// form. So 0.0050000001 at seven digits is 0.005000000 and loses its zeros, at eight it keeps the
// final 1, and 0.1 at 17 digits is still 0,1.
TEST(RoundedValueText, WritesTheRoundedValueShortest)
{
    struct {
        double value;
        int digits;
        const char* text;
    } const cases[] = {
        {0.0050000001, 6, "0,005"},
        {0.0050000001, 8, "0,0050000001"},
        {0.0050000001, 7, "0,005"},
        {3.14159265358979, 9, "3,14159265"},
        {0.1, 17, "0,1"},
        {std::nextafter(0.1, 1.0), 17, "0,10000000000000002"},
        {1234567.0, 3, "1230000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundedValueText(c.value, c.digits, ","), c.text) << c.value << " to " << c.digits;
}

} // namespace
