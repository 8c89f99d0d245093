/*
 * Checks the CSV text of curves from both sides: rows are compared with literal bytes, and written
 * text is read back and compared with the values it came from. Mode names and field quoting come
 * first, as the rows are built of them; then whole curves, marks and names that need quotes; last,
 * a grid of awkward doubles that must survive the trip bit for bit. ReadCsv, ReadNumber's rules
 * and ExpectReadBack come from the shared text helpers.
 */
#include "text/curve_csv.h"

#include "tests/text/text_test_support.h"
#include "text/csv_fields.h"
#include "text/mode_name.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Written by the rows below as "half-sum,0.005,2,1.57,0,on"; changing a value here changes those
// literals too.
const TOrbitInputs kDefaults = InputsOf(0.005, 2, 1.57, 0, true, pmHalfSumOfApsides);

TEST(ModeName, NamesEveryModeAndParsesTheNamesBack)
{
    const struct {
        TPlotMode mode;
        const char* name;
    } cases[] = {
        {pmAxisMinusHalfSum, "axis-minus-half-sum"},
        {pmAxisMinusRadius, "axis-minus-radius"},
        {pmHalfSumOfApsides, "half-sum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ModeName(c.mode), c.name);
        // Starts at a mode other than the expected one, so a parser that returns true without
        // storing anything fails the next comparison.
        TPlotMode parsed = c.mode == pmAxisMinusRadius ? pmHalfSumOfApsides : pmAxisMinusRadius;
        EXPECT_TRUE(ParseModeName(c.name, parsed));
        EXPECT_EQ(parsed, c.mode);
    }
    // A value outside the named modes has no text, and the contract is an exception, not a null or
    // an empty name.
    EXPECT_THROW(ModeName(static_cast<TPlotMode>(3)), std::invalid_argument);
}

TEST(ModeName, RefusesAnyOtherTextAndLeavesTheModeAlone)
{
    // Near misses of real names: a prefix, another case, a space at either end, a changed or extra
    // separator, the enumerator's own name and a digit. The match must be exact.
    for (const char* text : {"", "half", "Half-sum", "half-sum ", " half-sum", "halfsum", "half_sum", "axis-minus",
                             "axis-minus-half-sum-", "pmHalfSumOfApsides", "2"}) {
        SCOPED_TRACE(text);
        TPlotMode mode = pmAxisMinusRadius;
        EXPECT_FALSE(ParseModeName(text, mode));
        EXPECT_EQ(mode, pmAxisMinusRadius);
    }
}

TEST(CsvFields, QuoteOnlyWhereNeededAndDoubleTheQuotes)
{
    // The two columns differ only where nothing forces quotes: run stays bare as a field but is
    // quoted by CsvQuoted. A comma, a quote, a line feed or a carriage return forces them in both,
    // and an inner quote is doubled, so a single quote becomes four characters.
    const struct {
        std::string text;
        std::string field;  // CsvField
        std::string quoted; // CsvQuoted
    } cases[] = {
        {"run", "run", "\"run\""},
        {"", "", "\"\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\""},
        {"cr\r", "\"cr\r\"", "\"cr\r\""},
        {"Шаг", "Шаг", "\"Шаг\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CsvField(c.text), c.field);
        EXPECT_EQ(CsvQuoted(c.text), c.quoted);
        // What is written reads back as the text.
        EXPECT_EQ(ReadCsv(c.quoted + "\n"), std::vector<TCsvRecord>{{c.text}});
        // The leading x puts the field in second place, so the bare empty field is read as an
        // empty last field and not as an empty line.
        EXPECT_EQ(ReadCsv("x," + c.field + "\n"), (std::vector<TCsvRecord>{{"x", c.text}}));
    }
}

TEST(CurveCsv, WritesOneRowPerPointUnderOneHeader)
{
    TCurve run{"run", kDefaults, false, {{0.25, 26656005.38}, {1.5, -0.5}}};
    TCurve smoothed{"smoothed", kDefaults, true, {{0.5, 26656000.125}}};
    // Inputs unlike the defaults in every field, to show that each column comes from its own
    // input: 1e-3 is written 0.001, while 1e21 keeps an exponent.
    TCurve kept{"kept1", InputsOf(0.1, 0.5, -3.25, 1e-3, false, pmAxisMinusRadius), false, {{0.0125, 1e21}}};
    // The sign of -0.0 must stay, giving -0 in the dv column, and 0.1 + 0.2 needs all 17 digits to
    // be told from 0.3.
    TCurve apsides{"run2", InputsOf(0, 1e3, 0, -0.0, true, pmAxisMinusHalfSum), false, {{27.35, 0.1 + 0.2}}};
    TCurve empty{"run3", kDefaults, false, {}};

    EXPECT_EQ(CurveCsvHeader(), "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres\n");
    EXPECT_EQ(CurveCsvRows(run), "run,half-sum,0.005,2,1.57,0,on,no,0.25,26656005.38\n"
                                 "run,half-sum,0.005,2,1.57,0,on,no,1.5,-0.5\n");
    EXPECT_EQ(CurveCsvRows(smoothed), "smoothed,half-sum,0.005,2,1.57,0,on,yes,0.5,26656000.125\n");
    EXPECT_EQ(CurveCsvRows(kept), "kept1,axis-minus-radius,0.1,0.5,-3.25,0.001,off,no,0.0125,1e+21\n");
    EXPECT_EQ(CurveCsvRows(apsides), "run2,axis-minus-half-sum,0,1000,0,-0,on,no,27.35,0.30000000000000004\n");
    EXPECT_EQ(CurveCsvRows(empty), "");

    // The whole file is the header once, then every curve's rows in order:
    // what a sweep gets by writing the parts one after another.
    const std::vector<TCurve> curves{run, empty, smoothed, kept, apsides};
    EXPECT_EQ(CurveCsv(curves), CurveCsvHeader() + CurveCsvRows(run) + CurveCsvRows(smoothed) +
                                    CurveCsvRows(kept) + CurveCsvRows(apsides));
    EXPECT_EQ(CurveCsv({}), CurveCsvHeader());
    // A curve without points leaves no trace in the file, not even its name.
    EXPECT_EQ(CurveCsv({empty}), CurveCsvHeader());
}

// The mark column only where a curve carries marks; a curve without them
// gets empty fields under it.
TEST(CurveCsv, MarkColumnOnlyWithMarkedCurves)
{
    const TCurve plain{"run", kDefaults, false, {{0.25, 1.0}}};
    // The marks stand in step with the points: the first is empty and gives an empty last field,
    // the second holds a comma and so is quoted.
    const TCurve error{"error", kDefaults, false, {{0.25, 0.5}, {0.75, 2.0}}, {"", "причина, с запятой"}};
    EXPECT_FALSE(CurvesCarryMarks({plain}));
    EXPECT_EQ(CurveCsv({plain}), CurveCsvHeader() + CurveCsvRows(plain));
    EXPECT_EQ(CurveCsv({plain, error}), "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres,mark\n"
                                        "run,half-sum,0.005,2,1.57,0,on,no,0.25,1,\n"
                                        "error,half-sum,0.005,2,1.57,0,on,no,0.25,0.5,\n"
                                        "error,half-sum,0.005,2,1.57,0,on,no,0.75,2,\"причина, с запятой\"\n");
}

TEST(CurveCsv, QuotesANameThatNeedsIt)
{
    const TCurve curve{"a \"b\", c", kDefaults, false, {{1, 2}}};
    EXPECT_EQ(CurveCsvRows(curve), "\"a \"\"b\"\", c\",half-sum,0.005,2,1.57,0,on,no,1,2\n");
}

// Doubles whose shortest text is long, tiny, huge, negative zero or in
// exponent form, or that a printf with 15 or 17 digits would write otherwise.
const double kHardDoubles[] = {
    1000.0 / 86400.0,
    1.0 / 3.0,
    0.1 + 0.2,
    26656005.384615384,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    9007199254740993.0, // 2^53 + 1 rounds to 2^53
    9007199254740994.0,
    1.2345678901234567e+20,
    5e-324,
    2.8300000000000001e-05,
    -1e-7,
};

TEST(CurveCsv, NumbersReadBackAsTheSameDoubles)
{
    std::vector<TCurve> curves;
    for (const double value : kHardDoubles) {
        // The inputs are derived from the same value, so the input columns meet the hard doubles
        // too, with both signs and with quotients that have long digits of their own.
        TCurve curve{"run", InputsOf(value, -value, value / 3, value * 0.5, false, pmAxisMinusRadius), false, {}};
        // Every value is paired with every value, itself included: 15 values give 225 rows, and
        // 226 records with the header.
        for (const double other : kHardDoubles)
            curve.Points.push_back({value, other});
        curves.push_back(curve);
    }

    const std::vector<TCsvRecord> records = ReadCsv(CurveCsv(curves));

    ASSERT_EQ(records.size(), 1 + std::size(kHardDoubles) * std::size(kHardDoubles));
    // Record 0 is the header, so the data start at 1; the loops then walk the curves in the order
    // they were written.
    std::size_t row = 1;
    for (const TCurve& curve : curves) {
        for (const TChartPoint& point : curve.Points) {
            const TCsvRecord& record = records[row++];
            // Without this check the indexes below could run past a short record. Columns 0, 1, 6
            // and 7 are words, so only the six numeric ones are read back.
            ASSERT_EQ(record.size(), 10u);
            ExpectReadBack({
                {"e", record[2], curve.Inputs.Eccentricity},
                {"dt", record[3], curve.Inputs.Step},
                {"phi0", record[4], curve.Inputs.StartAngle},
                {"dv", record[5], curve.Inputs.VelocityIncrement},
                {"days", record[8], point.X},
                {"metres", record[9], point.Y},
            });
        }
    }
}

} // namespace
