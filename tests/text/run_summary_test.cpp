/*
 * Checks the figures drawn from a run's points and the CSV lines that carry them. Hand-made points
 * go through SummarizeRun, and the resulting summary is compared with figures worked out by hand,
 * with a summary made under other floating-point settings, or with an expected row. Absent figures
 * are kept apart from zero throughout: they are empty optionals in the summary and empty fields in
 * the row. The rows are also parsed back with ReadCsv, which ties their columns to the header's. A
 * last group checks the median and 95th percentile of magnitudes.
 */
#include "text/accuracy_summary.h"
#include "text/run_summary.h"

#include "tests/text/text_test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

using TPoints = std::vector<TChartPoint>;

// The expected CSV rows below spell these inputs out as "0.005,2,1.57,0,on,half-sum", so a change
// here has to be made there as well.
const TOrbitInputs kDefaults = InputsOf(0.005, 2, 1.57, 0, true, pmHalfSumOfApsides);

// A null `smoothed` means that no smoothed curve was made, which leaves SmoothedPoints empty; a
// pointer to an empty curve gives a count of 0 instead.
TRunSummary Summary(const TPoints& raw, const TPoints* smoothed = nullptr)
{
    return SummarizeRun(kDefaults, TRunOutcome::Finished, "", raw, smoothed);
}

// A figure for comparing, "-" where there is none.
std::string Shown(const std::optional<double>& value)
{
    // Comparing texts lets one EXPECT_EQ cover both a missing figure and a wrong one. A figure
    // that is present but NaN does not come out as "-", so it cannot pass for a missing one.
    return value ? testing::PrintToString(*value) : std::string("-");
}

// An expected figure; NaN stands for none.
std::string Expected(double value) { return Shown(std::isnan(value) ? std::nullopt : std::optional(value)); }

TEST(SummarizeRun, FiguresOfPointsCheckableByHand)
{
    const double none = std::nan("");
    // A slope needs two different days: one point, or two points both on day 2, leave the spread
    // of days at zero and so have none. In "the extremes inside" the deviations of the days are
    // -1.5, -0.5, 0.5 and 1.5, which gives 5.5 / 5 = 1.1.
    const struct {
        const char* name;
        TPoints points;
        double first, last, min, max, mean, slope; // NaN: no such figure
    } cases[] = {
        {"one point", {{0.5, 7}}, 0.5, 0.5, 7, 7, 7, none},
        {"two points on one day", {{2, 1}, {2, 3}}, 2, 2, 1, 3, 2, none},
        {"a straight line", {{0, 3}, {1, 5}, {2, 7}, {3, 9}}, 0, 3, 3, 9, 6, 2},
        {"a falling line", {{1, -1}, {2, -3}, {3, -5}}, 1, 3, -5, -1, -3, -2},
        // mean 7/3; slope (-1)(1 - 7/3) + (1)(4 - 7/3) over 2 = 3/2
        {"a bend", {{0, 1}, {1, 2}, {2, 4}}, 0, 2, 1, 4, 7.0 / 3.0, 1.5},
        {"the extremes inside", {{0, 5}, {1, -2}, {2, 9}, {3, 5}}, 0, 3, -2, 9, 4.25, 1.1},
        // 1e16 + 1 is exact in the extended sum, not in a double one.
        {"a sum a double would lose", {{0, 1e16}, {1, 1}, {2, -1e16}}, 0, 2, -1e16, 1e16, 1.0 / 3.0, -1e16},
        {"a large offset", {{0, 26656000}, {0.25, 26656000.125}, {0.5, 26656000.25}, {0.75, 26656000.375}},
         0, 0.75, 26656000, 26656000.375, 26656000.1875, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunSummary s = Summary(c.points);
        EXPECT_EQ(s.Points, c.points.size());
        EXPECT_EQ(Shown(s.FirstDay), Expected(c.first));
        EXPECT_EQ(Shown(s.LastDay), Expected(c.last));
        EXPECT_EQ(Shown(s.MinMetres), Expected(c.min));
        EXPECT_EQ(Shown(s.MaxMetres), Expected(c.max));
        EXPECT_EQ(Shown(s.MeanMetres), Expected(c.mean));
        EXPECT_EQ(Shown(s.SlopeMetresPerDay), Expected(c.slope));
        EXPECT_FALSE(s.SmoothedPoints);
        EXPECT_FALSE(s.SmoothedChangeMetres);
        EXPECT_FALSE(s.SmoothedSlopeMetresPerDay);
    }
}

// Metres far above their spread, days with no short binary form: the
// products of a one-pass formula round away what the slope is made of,
// deviations from the means keep it.
TEST(SummarizeRun, SlopeKeepsItsDigitsAboveALargeOffset)
{
    const double day = 1000.0 / 86400.0;
    TPoints points;
    // At 2^60 neighbouring doubles are 2^(60-52) = 256 apart, so each step of 256 is stored
    // exactly and the points rise by one representable value at a time. The true slope is 256 /
    // day = 22118.4 metres per day, with an allowed relative error of 1e-12.
    for (int k = 0; k < 100; ++k)
        points.push_back({k * day, 0x1p60 + 256.0 * k});
    const TRunSummary s = Summary(points);
    ASSERT_TRUE(s.SlopeMetresPerDay);
    EXPECT_NEAR(*s.SlopeMetresPerDay, 256.0 / day, 1e-12 * (256.0 / day));
}

TEST(SummarizeRun, NoPointsGiveNoFigures)
{
    const TPoints none;
    // The empty list is passed as the smoothed curve too, so its count must be present and 0 while
    // the change and the slope stay absent.
    const TRunSummary s = SummarizeRun(kDefaults, TRunOutcome::Faulted, "Floating point overflow", none, &none);
    EXPECT_EQ(s.Status, TRunOutcome::Faulted);
    EXPECT_EQ(s.Message, "Floating point overflow");
    EXPECT_EQ(s.Points, 0u);
    EXPECT_FALSE(s.FirstDay || s.LastDay || s.MinMetres || s.MaxMetres || s.MeanMetres || s.SlopeMetresPerDay);
    EXPECT_EQ(s.SmoothedPoints, std::optional<std::size_t>(0));
    EXPECT_FALSE(s.SmoothedChangeMetres || s.SmoothedSlopeMetresPerDay);
}

TEST(SummarizeRun, SmoothedFigures)
{
    // These two points have a slope of (20 - 10) / 1 = 10, unlike that of the smoothed cases, so a
    // mix-up of the two curves would show.
    const TPoints raw{{0, 10}, {1, 20}};
    const struct {
        const char* name;
        TPoints smoothed;
        double change, slope; // NaN: no such figure
    } cases[] = {
        {"one point: no change, no slope", {{0.5, 26656000}}, 0, std::nan("")},
        {"rising", {{0.5, 26656001}, {1.5, 26656004}, {2.5, 26656004}}, 3, 1.5},
        {"falling, days not from zero", {{10, 8}, {12, 4}, {14, 2}, {16, 2}}, -6, -1},
        // The change is last minus first, whatever lies between.
        {"up and back", {{0, 5}, {1, 100}, {2, 5}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRunSummary s = Summary(raw, &c.smoothed);
        EXPECT_EQ(s.SmoothedPoints, std::optional<std::size_t>(c.smoothed.size()));
        EXPECT_EQ(Shown(s.SmoothedChangeMetres), Expected(c.change));
        EXPECT_EQ(Shown(s.SmoothedSlopeMetresPerDay), Expected(c.slope));
        // The raw figures are the raw points' own.
        EXPECT_EQ(s.Points, 2u);
        EXPECT_EQ(Shown(s.SlopeMetresPerDay), Shown(10.0));
    }
}

// A curve like a half-sum run's: many points, values near the nominal axis.
TPoints WavyCurve()
{
    TPoints points;
    // The last point falls on day 2357 * 1000 / 86400, about 27.28. The sine and the small steady
    // rise give sums that have to be rounded, which makes the result sensitive to precision and
    // rounding mode.
    for (int i = 0; i < 2358; ++i)
        points.push_back({i * 1000.0 / 86400.0, 26656000.0 + 37.25 * std::sin(0.37 * i) + 1e-3 * i});
    return points;
}

// Sets the x87 precision control (0 = 24-bit significand, 2 = 53-bit,
// 3 = 64-bit) and the rounding mode; puts the defaults back when it ends.
class TFpuSettings {
public:
    TFpuSettings(unsigned short precision, int rounding)
    {
        // The environment is saved before anything is changed, since the destructor restores
        // exactly this copy.
        std::fegetenv(&saved_);
        unsigned short control;
        asm volatile("fnstcw %0" : "=m"(control));
        // Precision control sits in bits 8 and 9 of the x87 control word, and <cfenv> has no call
        // for it, hence the assembler. Only those two bits change: 0x037F with precision 2 becomes
        // 0x027F.
        control = static_cast<unsigned short>((control & ~0x0300) | (precision << 8));
        asm volatile("fldcw %0" : : "m"(control));
        std::fesetround(rounding);
    }
    // fesetenv brings back the exception flags along with the modes, so whatever was raised during
    // the object's life is dropped here. Flags of interest must be read before that.
    ~TFpuSettings() { std::fesetenv(&saved_); }

private:
    std::fenv_t saved_;
};

bool SameFigures(const TRunSummary& a, const TRunSummary& b)
{
    // Two absent figures count as equal, and one absent against one present does not. The `!x`
    // test comes first so that an empty optional is not dereferenced.
    const auto same = [](const std::optional<double>& x, const std::optional<double>& y) {
        return x.has_value() == y.has_value() && (!x || SameBits(*x, *y));
    };
    return a.Points == b.Points && same(a.FirstDay, b.FirstDay) && same(a.LastDay, b.LastDay) &&
           same(a.MinMetres, b.MinMetres) && same(a.MaxMetres, b.MaxMetres) && same(a.MeanMetres, b.MeanMetres) &&
           same(a.SlopeMetresPerDay, b.SlopeMetresPerDay) && a.SmoothedPoints == b.SmoothedPoints &&
           same(a.SmoothedChangeMetres, b.SmoothedChangeMetres) &&
           same(a.SmoothedSlopeMetresPerDay, b.SmoothedSlopeMetresPerDay);
}

// A worker thread may hand over any precision and rounding mode: the
// figures come out the same, and the caller's settings and flags stay.
TEST(SummarizeRun, SameBitsUnderAnyCallerSettings)
{
    const TPoints raw = WavyCurve();
    const TPoints smoothed(raw.begin() + 1, raw.end() - 1);
    // Computed under the test thread's own settings, before any are changed, so that it can serve
    // as the yardstick for each case.
    const TRunSummary reference = Summary(raw, &smoothed);

    const struct {
        const char* name;
        unsigned short precision;
        int rounding;
    } settings[] = {
        {"24-bit significand", 0, FE_TONEAREST},
        {"53-bit significand", 2, FE_TONEAREST},
        {"upward", 3, FE_UPWARD},
        {"downward, 24-bit", 0, FE_DOWNWARD},
        {"toward zero", 3, FE_TOWARDZERO},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        // Declared outside the block so that the results outlive `caller`. The checks then run
        // after the destructor has put the settings back, and gtest itself does not work in an odd
        // rounding mode.
        TRunSummary summary;
        int roundingAfter;
        int flagsAfter;
        {
            TFpuSettings caller(s.precision, s.rounding);
            std::feclearexcept(FE_ALL_EXCEPT);
            // Exactly one flag is up when the summary starts. Reading back exactly FE_DIVBYZERO
            // shows both that the caller's flag was not cleared and that the inexact flag of the
            // summary's own arithmetic did not leak out.
            std::feraiseexcept(FE_DIVBYZERO);
            summary = Summary(raw, &smoothed);
            roundingAfter = std::fegetround();
            flagsAfter = std::fetestexcept(FE_ALL_EXCEPT);
        }
        EXPECT_TRUE(SameFigures(summary, reference));
        EXPECT_EQ(roundingAfter, s.rounding);
        EXPECT_EQ(flagsAfter, FE_DIVBYZERO);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(StatusName, NamesEveryStatus)
{
    EXPECT_STREQ(StatusName(TRunOutcome::Finished), "ok");
    EXPECT_STREQ(StatusName(TRunOutcome::Faulted), "fault");
    EXPECT_STREQ(StatusName(TRunOutcome::Refused), "refused");
    EXPECT_STREQ(StatusName(TRunOutcome::Stopped), "stopped");
}

TEST(SummaryCsv, HeaderAndRows)
{
    EXPECT_EQ(SummaryHeaderOf(false), "index,e,dt,phi0,dv,drift,mode,status,message,points,first_day,last_day,"
                                       "min_m,max_m,mean_m,slope_m_per_day\n");
    EXPECT_EQ(SummaryHeaderOf(true), "index,e,dt,phi0,dv,drift,mode,status,message,points,first_day,last_day,"
                                      "min_m,max_m,mean_m,slope_m_per_day,"
                                      "smoothed_points,smoothed_change_m,smoothed_slope_m_per_day\n");

    const TOrbitInputs other = InputsOf(0.1, 0.5, -3.25, 1e-3, false, pmAxisMinusRadius);

    // By hand: the mean is 7/3, printed as 2.3333333333333335, and the slope 1.5. The smoothed
    // points give a count of 3, a change of 26656004 - 26656001 = 3 and a slope of 1.5.
    const TPoints raw{{0, 1}, {1, 2}, {2, 4}};
    const TPoints smoothed{{0.5, 26656001}, {1.5, 26656004}, {2.5, 26656004}};
    const TPoints none;
    const TRunSummary ok = SummarizeRun(kDefaults, TRunOutcome::Finished, "", raw, &smoothed);
    const TRunSummary unsmoothed = SummarizeRun(other, TRunOutcome::Finished, "", raw, nullptr);
    const TRunSummary fault = SummarizeRun(other, TRunOutcome::Faulted, "Floating point overflow", none, nullptr);
    const TRunSummary refused =
        SummarizeRun(kDefaults, TRunOutcome::Refused, "Отказ: шаг \"dt\", 0", none, &none);
    const TRunSummary stopped = SummarizeRun(kDefaults, TRunOutcome::Stopped, "", {{0.25, 26656005.38}}, &none);

    const struct {
        const char* name;
        // A reference, so the summaries named above must outlive the table. The rows show two
        // kinds of emptiness: without a smoothed curve all three last fields are empty (",,,"),
        // while an empty curve writes its count and leaves two empty (",0,,").
        const TRunSummary& summary;
        bool withSmoothed;
        std::string row;
    } cases[] = {
        {"ok", ok, false, "1,0.005,2,1.57,0,on,half-sum,ok,\"\",3,0,2,1,4,2.3333333333333335,1.5\n"},
        {"ok, smoothed", ok, true, "1,0.005,2,1.57,0,on,half-sum,ok,\"\",3,0,2,1,4,2.3333333333333335,1.5,3,3,1.5\n"},
        {"no smoothed curve", unsmoothed, true,
         "1,0.1,0.5,-3.25,0.001,off,axis-minus-radius,ok,\"\",3,0,2,1,4,2.3333333333333335,1.5,,,\n"},
        {"fault", fault, false,
         "1,0.1,0.5,-3.25,0.001,off,axis-minus-radius,fault,\"Floating point overflow\",0,,,,,,\n"},
        {"refused, smoothed empty", refused, true,
         "1,0.005,2,1.57,0,on,half-sum,refused,\"Отказ: шаг \"\"dt\"\", 0\",0,,,,,,,0,,\n"},
        {"stopped after one point", stopped, true,
         "1,0.005,2,1.57,0,on,half-sum,stopped,\"\",1,0.25,0.25,26656005.38,26656005.38,26656005.38,,0,,\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SummaryRowOf(1, c.summary, c.withSmoothed), c.row);
        // Every row has the header's columns, also with commas, quotes and a line break in the message.
        TRunSummary broken = c.summary;
        // This message holds all that forces quoting: a comma, quotes and a line break. An
        // unescaped one would shift the columns or split the row into two records.
        broken.Message = "a,\"b\"\nc";
        const std::vector<TCsvRecord> records =
            ReadCsv(SummaryHeaderOf(c.withSmoothed) + SummaryRowOf(1, broken, c.withSmoothed));
        // An assertion, not an expectation, because the next lines index records[1]. Field 8 is
        // the message, counted from 0.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].size(), records[0].size());
        EXPECT_EQ(records[1][8], "a,\"b\"\nc");
    }
    // The index does not fit in 32 bits. Its 14 digits and the comma make up the 15 characters
    // compared.
    EXPECT_EQ(SummaryRowOf(12345678901234, ok, false).substr(0, 15), "12345678901234,");
}

TEST(SummaryCsv, NumbersReadBackAsTheSameDoubles)
{
    // Values whose text is easy to get wrong: two without a short decimal form, a zero whose sign
    // must survive, and the smallest subnormal.
    const TOrbitInputs inputs = InputsOf(1.0 / 3.0, 0.1 + 0.2, -0.0, 5e-324, false, pmHalfSumOfApsides);
    const TPoints raw = WavyCurve();
    const TPoints smoothed(raw.begin() + 1, raw.end() - 1);
    const TRunSummary s = SummarizeRun(inputs, TRunOutcome::Finished, "", raw, &smoothed);

    const std::vector<TCsvRecord> records = ReadCsv(SummaryRowOf(0, s, true));
    ASSERT_EQ(records.size(), 1u);
    const TCsvRecord& row = records[0];
    // The 16 base columns and 3 smoothed ones. The fixed indexes below rely on this count, so the
    // test stops here if it differs.
    ASSERT_EQ(row.size(), 19u);
    EXPECT_EQ(row[9], "2358");
    // The smoothed curve is the raw one without its two end points, hence 2358 - 2 = 2356.
    EXPECT_EQ(row[16], "2356");
    ExpectReadBack({
        {"e", row[1], inputs.Eccentricity},
        {"dt", row[2], inputs.Step},
        {"phi0", row[3], inputs.StartAngle},
        {"dv", row[4], inputs.VelocityIncrement},
        {"first_day", row[10], *s.FirstDay},
        {"last_day", row[11], *s.LastDay},
        {"min_m", row[12], *s.MinMetres},
        {"max_m", row[13], *s.MaxMetres},
        {"mean_m", row[14], *s.MeanMetres},
        {"slope_m_per_day", row[15], *s.SlopeMetresPerDay},
        {"smoothed_change_m", row[17], *s.SmoothedChangeMetres},
        {"smoothed_slope_m_per_day", row[18], *s.SmoothedSlopeMetresPerDay},
    });
}

} // namespace

namespace {

// The median (the middle two's mean for an even count) and the nearest-rank
// 95th percentile of the magnitudes, marked points and signs left out of
// the way; a NaN counts as the largest.
TEST(RobustMagnitudes, MedianAndNearestRankPercentile)
{
    const double nan = std::nan("");
    std::vector<TChartPoint> twenty;
    // Even values are negative, so only the magnitudes run from 1 to 20. Their median is (10 + 11)
    // / 2 = 10.5; sorted with their signs the middle would lie near zero.
    for (int k = 1; k <= 20; ++k)
        twenty.push_back({static_cast<double>(k), static_cast<double>(k % 2 == 0 ? -k : k)});
    const struct {
        const char* name;
        TPoints points;
        // Runs parallel to `points`; an empty vector marks none of them.
        std::vector<bool> marked;
        double median, p95; // NaN: none
    } cases[] = {
        {"none", {}, {}, nan, nan},
        {"one", {{0, -3}}, {}, 3, 3},
        {"odd count, unsorted", {{0, 5}, {1, -1}, {2, 3}}, {}, 3, 5},
        {"even count", {{0, 4}, {1, -1}, {2, 3}, {3, 10}}, {}, 3.5, 10},
        // ceil(0.95 * 20) = 19: the 19th smallest.
        {"twenty", twenty, {}, 10.5, 19},
        {"an outlier marked", {{0, 1}, {1, 1000}, {2, 2}}, {false, true, false}, 1.5, 2},
        {"every point marked", {{0, 1}, {1, 2}}, {true, true}, nan, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRobustFigures figures = RobustMagnitudes(c.points, c.marked);
        EXPECT_EQ(Shown(figures.Median), Expected(c.median));
        EXPECT_EQ(Shown(figures.P95), Expected(c.p95));
    }
    // Kept out of the table because Expected turns NaN into "no figure", while here the figure is
    // present and is NaN. The order is 1, 2, NaN: the median is 2, and the percentile takes rank
    // ceil(0.95 * 3) = 3, the NaN.
    const TRobustFigures withNan = RobustMagnitudes({{0, nan}, {1, 1}, {2, 2}});
    EXPECT_EQ(withNan.Median, 2.0);
    ASSERT_TRUE(withNan.P95);
    EXPECT_TRUE(std::isnan(*withNan.P95));
}

} // namespace
