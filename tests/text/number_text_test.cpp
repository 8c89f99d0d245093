/*
 * Checks the conversion of text to long double and to double. Two tables of cases, one for syntax
 * and one for rounding, run through a single parameterized test that expects either an exact value
 * or a TConvertError. Separate tests cover the error messages, the narrowing to double with its
 * own overflow error, and the floating-point environment, whose flags and rounding mode a
 * conversion must leave as it found them. The expected values assume the x87 extended format with
 * its 64-bit significand.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One conversion to try. `value` counts only if `accepted` is true; the separator is a string
// because it may take more than one byte.
struct TCase {
    std::string text;
    std::string separator;
    bool accepted;
    long double value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of TCase.
// Some texts run to a thousand characters and more, hence the cut at 60 with the full length
// printed beside it.
void PrintTo(const TCase& c, std::ostream* os)
{
    const std::string shown = c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text;
    *os << "'" << shown << "' (" << c.text.size() << " chars) with '" << c.separator << "'";
}

TCase Ok(std::string text, std::string separator, long double value)
{
    return {std::move(text), std::move(separator), true, value};
}

// The 0 only fills the field; a refused case returns from the test before any value is compared.
TCase Bad(std::string text, std::string separator)
{
    return {std::move(text), std::move(separator), false, 0.0L};
}

const std::string kArabicSeparator = "\xD9\xAB"; // U+066B, two bytes

// 1 + 2^-64: exactly halfway between 1 and the next extended value.
const std::string kHalfAboveOne =
    "1.0000000000000000000542101086242752217003726400434970855712890625";
// 1 + 3 * 2^-64: halfway between 1 + 2^-63 and 1 + 2^-62.
const std::string kThreeHalvesAboveOne =
    "1.0000000000000000001626303258728256651011179201304912567138671875";

class TextToExtendedTest : public testing::TestWithParam<TCase> {};

TEST_P(TextToExtendedTest, ConvertsOrRefuses)
{
    const TCase& c = GetParam();
    if (!c.accepted) {
        EXPECT_THROW(TextToExtended(c.text, c.separator), TConvertError);
        return;
    }
    const long double got = TextToExtended(c.text, c.separator);
    EXPECT_EQ(got, c.value);
    // == takes -0 and 0 as equal, so the sign needs its own check: "-." must give -0.
    EXPECT_EQ(std::signbit(got), std::signbit(c.value));
}

std::vector<TCase> SyntaxCases()
{
    // A 1 followed by 999 zeros is 1e999, far beyond a double but within the extended range.
    const std::string thousandDigits = "1" + std::string(999, '0');
    // The 1 stands at decimal place 1001, so the digits mean 1e-1001 and the exponent 1001 brings
    // them back to exactly 1. A converter that judged the digits or the exponent alone would lose
    // the value.
    const std::string thousandLeadingZeros = "0." + std::string(1000, '0') + "1e1001";
    // Only spaces are skipped at the ends; a tab, a newline or a NUL is refused, and the NUL case
    // passes its length because a plain literal would end before it. Literals such as "1\xD9" "5"
    // are split since a hex escape would otherwise take the 5 as one more of its digits.
    return {
        // The field defaults and plain numbers.
        Ok("0.005", ".", 0.005L),
        Ok("2", ".", 2.0L),
        Ok("1.57", ".", 1.57L),
        Ok("0.0", ".", 0.0L),
        Ok(" 2 ", ".", 2.0L),
        Ok("1e0", ".", 1.0L),
        Ok("  -1.5E+3  ", ".", -1500.0L),
        Ok("+7", ".", 7.0L),
        Ok("007", ".", 7.0L),
        Ok(".5", ".", 0.5L),
        Ok("5.", ".", 5.0L),
        Ok("2.5e-3", ".", 2.5e-3L),
        // A lone separator reads as 0, with its sign.
        Ok(".", ".", 0.0L),
        Ok("+.", ".", 0.0L),
        Ok("-.", ".", -0.0L),
        Ok("  .  ", ".", 0.0L),
        Ok(".e5", ".", 0.0L),
        Ok("-0", ".", -0.0L),
        // Underflow is not out of range; huge exponents saturate.
        Ok("1e-5000", ".", 0.0L),
        Ok("-1e-5000", ".", -0.0L),
        Ok("1e-99999999999999999999", ".", 0.0L),
        Ok("0e99999999999999999999", ".", 0.0L),
        Ok("1e+00000000000000000000000000003", ".", 1000.0L),
        // Long texts.
        Ok(thousandDigits, ".", 1e999L),
        Ok(thousandLeadingZeros, ".", 1.0L),

        Bad("2,5", "."),
        Bad("", "."),
        Bad("   ", "."),
        Bad("+", "."),
        Bad("-", "."),
        Bad("1e", "."),
        Bad("1e+", "."),
        Bad("e5", "."),
        Bad("+e5", "."),
        Bad("1 000", "."),
        Bad("1,000.5", "."),
        Bad("1..5", "."),
        Bad("1.5.", "."),
        Bad("--1", "."),
        Bad("+-1", "."),
        Bad("- 1", "."),
        Bad("1-", "."),
        Bad("1 e5", "."),
        Bad("1e 5", "."),
        Bad("1e5.", "."),
        Bad("1e1.5", "."),
        Bad("0x10", "."),
        Bad("inf", "."),
        Bad("-infinity", "."),
        Bad("nan", "."),
        Bad("abc", "."),
        Bad("2\t", "."),
        Bad("\t2", "."),
        Bad("1\n", "."),
        Bad(std::string("1\0", 2), "."),
        Bad("\xD0\xB0\xD0\xB1\xD0\xB2", "."), // Cyrillic letters
        Bad("1\xD0\xB5" "5", "."),            // Cyrillic "е" for the exponent
        Bad("\xD9\xA1", "."),                 // Arabic-Indic digit one
        // Overflow of the extended range.
        Bad("1e5000", "."),
        Bad("-1e5000", "."),
        Bad("1e99999999999999999999", "."),

        // Comma as separator: the point is just an invalid character.
        Ok("2,5", ",", 2.5L),
        Ok("1,57", ",", 1.57L),
        Ok(" -1,5e3 ", ",", -1500.0L),
        Ok(",", ",", 0.0L),
        Ok("-,", ",", -0.0L),
        Ok("7", ",", 7.0L),
        Bad("0.005", ","),
        Bad("1.57", ","),
        Bad("0.0", ","),
        Bad("2.", ","),
        Bad("1.000,5", ","),
        Bad("1,000.5", ","),
        Bad("1,,5", ","),

        // A two-byte separator.
        Ok("1" + kArabicSeparator + "5", kArabicSeparator, 1.5L),
        Ok(kArabicSeparator, kArabicSeparator, 0.0L),
        Ok(" -" + kArabicSeparator + "25 ", kArabicSeparator, -0.25L),
        Bad("1.5", kArabicSeparator),
        Bad("1,5", kArabicSeparator),
        Bad("1\xD9" "5", kArabicSeparator), // first byte only
        Bad("1\xD9", kArabicSeparator),
    };
}

std::vector<TCase> RoundingCases()
{
    const long double max = std::numeric_limits<long double>::max();
    const long double denormMin = std::numeric_limits<long double>::denorm_min();
    // A tie goes to the neighbour whose last bit is 0: 1 + 2^-64 falls to 1, while 1 + 3 * 2^-64
    // rises to 1 + 2^-62. With a 1 put a thousand zeros further on, the first is past the tie and
    // rises to 1 + 2^-63, so no digit may be dropped. The long texts near the limits come in pairs
    // that differ by one in the last digit: ...966e4932 still rounds to the maximum and
    // ...967e4932 is refused, ...199e-4951 gives 0 and ...200e-4951 the smallest subnormal.
    return {
        Ok("0.1", ".", 0.1L),
        Ok("-0.1", ".", -0.1L),
        Ok("1e-4940", ".", 1e-4940L),
        // Ties go to even; anything past the tie, however far out, rounds up.
        Ok(kHalfAboveOne, ".", 1.0L),
        Ok(kHalfAboveOne + std::string(1000, '0') + "1", ".", 0x1.0000000000000002p0L),
        Ok(kThreeHalvesAboveOne, ".", 0x1.0000000000000004p0L),
        // Around the overflow threshold LDBL_MAX + ulp/2 = 1.18973149535723176505351...e4932.
        Ok("1.18973149535723176502e4932", ".", max),
        Ok("1.189731495357231765053511589829488667966e4932", ".", max),
        Ok("-1.189731495357231765053511589829488667966e4932", ".", -max),
        Bad("1.189731495357231765053511589829488667967e4932", "."),
        Bad("-1.189731495357231765053511589829488667967e4932", "."),
        // Around half the smallest subnormal, 1.8225997659412373012642...e-4951.
        Ok("1.822599765941237301264202966809709908199e-4951", ".", 0.0L),
        Ok("1.822599765941237301264202966809709908200e-4951", ".", denormMin),
        Ok("3.6451995318824746025e-4951", ".", denormMin),
    };
}

// Both tables run through the same test body; the prefixes Syntax and Rounding tell their cases
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(Syntax, TextToExtendedTest, testing::ValuesIn(SyntaxCases()));
INSTANTIATE_TEST_SUITE_P(Rounding, TextToExtendedTest, testing::ValuesIn(RoundingCases()));

std::string MessageOf(const std::string& text, const std::string& separator)
{
    try {
        TextToExtended(text, separator);
    } catch (const TConvertError& e) {
        return e.what();
    }
    // Returned in place of a message, so a text that is wrongly accepted shows up as such in the
    // failed comparison.
    return "(accepted)";
}

TEST(TextToExtendedMessage, QuotesTheTextAsGiven)
{
    // The message holds the text before its outer spaces are skipped. Overflow, as in the last
    // line here, is reported in the same words as bad syntax.
    EXPECT_EQ(MessageOf(" 1 000 ", "."), "' 1 000 ' is not a valid floating point value");
    EXPECT_EQ(MessageOf("", ","), "'' is not a valid floating point value");
    EXPECT_EQ(MessageOf("1.5", ","), "'1.5' is not a valid floating point value");
    EXPECT_EQ(MessageOf("1e5000 ", "."), "'1e5000 ' is not a valid floating point value");
}

TEST(TextToDouble, RoundsToDoubleAndRefusesItsOverflow)
{
    // The halfway point above DBL_MAX is about 1.79769313486231581e308. So ...158e308 lies below
    // it and rounds down to DBL_MAX, while ...159e308, tried further down, lies above it and
    // overflows.
    struct {
        const char* text;
        double value;
    } const accepted[] = {
        {"1e308", 1e308},
        {"0.1", 0.1},
        {"1.7976931348623158e308", DBL_MAX}, // above DBL_MAX, rounds down to it
        {"-1.7976931348623158e308", -DBL_MAX},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.text);
        const double got = TextToDouble(c.text, ".");
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(std::signbit(got), std::signbit(c.value));
    }

    // These fit the extended range, whose limit is near 1.19e4932, and fail only on the way to
    // double, hence TFloatFault. 1e5000 below already fails as extended and gives TConvertError.
    for (const char* text : {"1e400", "-1e400", "1.7976931348623159e308", "1e4000"}) {
        SCOPED_TRACE(text);
        try {
            TextToDouble(text, ".");
            ADD_FAILURE() << "accepted";
        } catch (const TFloatFault& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }

    EXPECT_THROW(TextToDouble("1e5000", "."), TConvertError);
    EXPECT_THROW(TextToDouble("1,5", "."), TConvertError);
}

// Converts a mix of texts, some raising inexact, underflow or overflow
// inside, and returns the flags found afterwards; no gtest code in between.
int FlagsAfterConversions(int preset)
{
    // The flags start as exactly `preset`, so any difference in the result comes from the
    // conversions. The volatile sinks keep the compiler from dropping conversions whose results
    // are not used.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(preset);
    volatile long double sinkExtended = 0;
    volatile double sinkDouble = 0;
    for (const char* text : {"0.1", "1e-5000", "3.65e-4951", "1e5000", "x"}) {
        try {
            sinkExtended = TextToExtended(text, ".");
        } catch (const TConvertError&) {
        }
    }
    for (const char* text : {"0.1", "1e-400", "1e400", "1.7976931348623158e308"}) {
        try {
            sinkDouble = TextToDouble(text, ".");
        } catch (const TFloatFault&) {
        }
    }
    (void)sinkExtended;
    (void)sinkDouble;
    return std::fetestexcept(FE_ALL_EXCEPT);
}

TEST(FloatingPointEnvironment, FlagsAreLeftAsFound)
{
    // Starting from no flags shows one that leaks out; starting from two set flags shows whether
    // the caller's own are wiped.
    EXPECT_EQ(FlagsAfterConversions(0), 0);
    EXPECT_EQ(FlagsAfterConversions(FE_DIVBYZERO | FE_INVALID), FE_DIVBYZERO | FE_INVALID);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Puts round to nearest back however the test body is left, so that a
// failure does not carry its rounding mode into later tests.
struct TRoundingModeGuard {
    ~TRoundingModeGuard() { std::fesetround(FE_TONEAREST); }
};

// The caller's rounding mode neither changes the result nor turns an
// overflow into LDBL_MAX, and it is still set afterwards.
TEST(FloatingPointEnvironment, RoundsToNearestInAnyMode)
{
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE(mode);
        // Made anew for each mode, so every pass begins from round to nearest.
        TRoundingModeGuard guard;
        ASSERT_EQ(std::fesetround(mode), 0);
        const long double tenth = TextToExtended("0.1", ".");
        // This tie tells the modes apart: rounding down or towards zero would give 1 + 2^-63
        // instead of 1 + 2^-62. Rounding up would instead show in `nearMax`, which would overflow.
        const long double tie = TextToExtended(kThreeHalvesAboveOne, ".");
        const double tenthDouble = TextToDouble("0.1", ".");
        const double nearMax = TextToDouble("1.7976931348623158e308", ".");
        bool extendedOverflow = false;
        bool doubleOverflow = false;
        try {
            TextToExtended("1e5000", ".");
        } catch (const TConvertError&) {
            extendedOverflow = true;
        }
        try {
            TextToDouble("1e400", ".");
        } catch (const TFloatFault&) {
            doubleOverflow = true;
        }
        // Read before the checks below, so that it shows what the conversions left and nothing
        // that ran later.
        const int modeAfter = std::fegetround();

        EXPECT_EQ(tenth, 0.1L);
        EXPECT_EQ(tie, 0x1.0000000000000004p0L);
        EXPECT_EQ(tenthDouble, 0.1);
        EXPECT_EQ(nearMax, DBL_MAX);
        EXPECT_TRUE(extendedOverflow);
        EXPECT_TRUE(doubleOverflow);
        EXPECT_EQ(modeAfter, mode);
    }
}

} // namespace
