/*
 * Builds run inputs and summary lines for the text tests and reads the written text back strictly.
 * ReadCsv splits text into fields, and ReadNumber turns one field into a double, which
 * ExpectReadBack compares with the double it came from. The header and row helpers set the same
 * option from `withSmoothed`, so a pair made with the same value has matching columns.
 */
#include "tests/text/text_test_support.h"

#include "jobs/study_output.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <system_error>

TOrbitInputs InputsOf(double e, double dt, double phi0, double dv, bool driftOn, TPlotMode mode)
{
    TOrbitInputs inputs;
    inputs.Eccentricity = e;
    inputs.Step = dt;
    inputs.StartAngle = phi0;
    inputs.VelocityIncrement = dv;
    inputs.DriftOn = driftOn;
    inputs.Mode = mode;
    return inputs;
}

std::vector<TCsvRecord> ReadCsv(const std::string& csv)
{
    std::vector<TCsvRecord> records;
    TCsvRecord record;
    std::string field;
    std::size_t i = 0;
    // Each pass reads one field and the comma or line feed after it. For example, 1,"a ""b""" and
    // a line feed give one record with the fields 1 and a "b".
    while (i < csv.size()) {
        if (csv[i] == '"') {
            // Up to the closing quote; a doubled quote stands for one.
            for (++i;; ++i) {
                if (i >= csv.size())
                    throw std::runtime_error("unclosed quote");
                if (csv[i] == '"') {
                    if (i + 1 < csv.size() && csv[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                field += csv[i];
            }
            ++i;
            if (i >= csv.size() || (csv[i] != ',' && csv[i] != '\n'))
                throw std::runtime_error("text after a closing quote");
        }
        // After a quoted field this loop does nothing, since the check above has made sure that a
        // comma or line feed comes next.
        while (i < csv.size() && csv[i] != ',' && csv[i] != '\n') {
            if (csv[i] == '"' || csv[i] == '\r')
                throw std::runtime_error("quote or carriage return inside an unquoted field");
            field += csv[i++];
        }
        if (i >= csv.size())
            throw std::runtime_error("last record without a line end");
        record.push_back(field);
        field.clear();
        if (csv[i] == '\n') {
            records.push_back(record);
            record.clear();
        }
        ++i;
    }
    return records;
}

bool ReadNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, value);
    // The end check rejects trailing text: "1,5" parses as 1, stops at the comma and gives false.
    // `value` may thus have been written even on failure.
    return read.ec == std::errc() && read.ptr == end;
}


void ExpectReadBack(const std::vector<TWrittenNumber>& numbers)
{
    for (const TWrittenNumber& number : numbers) {
        SCOPED_TRACE(std::string(number.Column) + " = " + number.Field);
        double read = 0.0;
        EXPECT_TRUE(ReadNumber(number.Field, read));
        EXPECT_TRUE(SameBits(read, number.Written));
    }
}

std::string SummaryHeaderOf(bool withSmoothed)
{
    TStudyOptions options;
    options.Smoothed = withSmoothed;
    return StudySummaryHeader(options);
}

std::string SummaryRowOf(std::size_t index, const TRunSummary& summary, bool withSmoothed)
{
    TStudyRecord study;
    study.Summary = summary;
    TStudyOptions options;
    options.Smoothed = withSmoothed;
    return StudySummaryRow(index, study, options);
}
