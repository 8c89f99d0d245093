/*
 * Checks the descriptor that goes with a CSV file: its path, the columns it derives from a header
 * line, its UTC time and its JSON strings. The column test takes the headers from the CSV writers
 * themselves, so a column added there without a description fails here.
 */
#include "tests/text/text_test_support.h"
#include "text/curve_csv.h"
#include "text/data_package.h"
#include "text/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names of a header line, without its "\n".
std::vector<std::string> HeaderNames(const std::string& header)
{
    std::vector<std::string> names;
    std::size_t begin = 0;
    // Each pass takes the text up to the next comma. The last name has no comma after it and is
    // added below, cut at the "\n": "dt,note\n" gives "dt" and then "note".
    for (std::size_t comma; (comma = header.find(',', begin)) != std::string::npos; begin = comma + 1)
        names.push_back(header.substr(begin, comma - begin));
    names.push_back(header.substr(begin, header.find('\n', begin) - begin));
    return names;
}

std::vector<std::string> ColumnNames(const std::vector<TCsvColumn>& columns)
{
    std::vector<std::string> names;
    for (const TCsvColumn& column : columns)
        names.push_back(column.Name);
    return names;
}

TEST(DataPackage, PathBesideTheCsv)
{
    // One ending ".csv", in small or capital letters, is replaced, and other names are just
    // extended. In "a.csv.csv" only the last one goes, and in "dir.csv/out" the directory keeps
    // its own.
    const struct {
        const char* csv;
        const char* descriptor;
    } cases[] = {
        {"study.csv", "study.datapackage.json"},
        {"dir/Study.CSV", "dir/Study.datapackage.json"},
        {"out", "out.datapackage.json"},
        {"dir.csv/out", "dir.csv/out.datapackage.json"},
        {"a.csv.csv", "a.csv.datapackage.json"},
        {".csv", ".datapackage.json"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DataPackagePath(k.csv), k.descriptor) << k.csv;
}

// Each file's columns in the order of its header, each one described; a
// name the table lacks still gets the unit its ending tells.
TEST(DataPackage, ColumnsOfAHeader)
{
    for (const std::string& header : {CurveCsvHeader(), SummaryHeaderOf(false), SummaryHeaderOf(true)}) {
        const std::vector<TCsvColumn> columns = CsvColumns(header);
        EXPECT_EQ(ColumnNames(columns), HeaderNames(header));
        for (const TCsvColumn& column : columns)
            EXPECT_FALSE(column.Description.empty()) << column.Name;
    }
    // Endings can overlap: "new_m_per_day" also ends in "_day" but must get m/d, not d. A name
    // ending in "_points" is an integer without a unit, and "note", with no known ending, is a
    // string.
    const std::vector<TCsvColumn> columns = CsvColumns("dt,new_max_m,new_m_per_day,first_day,new_points,note\n");
    const std::vector<std::string> units{"s", "m", "m/d", "d", "", ""};
    const std::vector<std::string> types{"number", "number", "number", "number", "integer", "string"};
    ASSERT_EQ(columns.size(), units.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].Unit, units[i]) << columns[i].Name;
        EXPECT_EQ(columns[i].Type, types[i]) << columns[i].Name;
    }
}

TEST(DataPackage, UtcTimeInIso8601)
{
    EXPECT_EQ(UtcIsoTime(0), "1970-01-01T00:00:00Z");
    // The remainder after whole days of 86400 s is 77700 s, which is 21 h 35 min.
    EXPECT_EQ(UtcIsoTime(1798148100), "2026-12-24T21:35:00Z");
}

} // namespace

// Well-formed UTF-8 is written as it is; every byte of anything else is
// \udcXX, so the JSON stays UTF-8 and the bytes can be had back.
TEST(DataPackage, BytesThatAreNotUtf8AreEscaped)
{
    struct Case {
        const char* what;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"ASCII and quotes", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"Cyrillic", "тест", "\"тест\""},
        {"four bytes", "\xF0\x9F\x9A\x80", "\"\xF0\x9F\x9A\x80\""},
        {"a stray byte", "a\xFFz", "\"a\\udcffz\""},
        {"a lone continuation", "\x80", "\"\\udc80\""},
        {"an overlong form", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
        {"an encoded surrogate", "\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {"cut short at the end", "x\xE2\x82", "\"x\\udce2\\udc82\""},
        {"cut short before ASCII", "\xE2\x82z", "\"\\udce2\\udc82z\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(JsonText(k.text), k.json);
    }
}
