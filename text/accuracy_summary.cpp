#include "text/accuracy_summary.h"

#include "text/csv_fields.h"

#include <cmath>

namespace {

std::string Field(const std::optional<double>& value) { return "," + (value ? CsvNumber(*value) : std::string()); }

} // namespace

std::optional<double> LargestMagnitude(const std::vector<TChartPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    double largest = 0.0;
    for (const TChartPoint& point : points) {
        // A NaN is the largest: a figure that hid it would mislead.
        if (!(std::fabs(point.Y) <= largest))
            largest = std::fabs(point.Y);
    }
    return largest;
}

std::string AccuracyCsvHeader(const TAccuracyColumns& columns)
{
    std::string header;
    if (columns.StepError) {
        header += ",error_max_m,error_slope_m_per_day";
        if (columns.Smoothed)
            header += ",smoothed_error_max_m,smoothed_error_slope_m_per_day";
    }
    if (columns.Reference) {
        header += ",reference_max_dev_m";
        if (columns.Smoothed)
            header += ",smoothed_reference_max_dev_m";
    }
    if (columns.StepError || columns.Reference)
        header += ",accuracy_note";
    return header;
}

std::string AccuracyCsvFields(const TAccuracySummary& summary, const TAccuracyColumns& columns)
{
    std::string fields;
    if (columns.StepError) {
        fields += Field(summary.ErrorMax) + Field(summary.ErrorSlope);
        if (columns.Smoothed)
            fields += Field(summary.SmoothedErrorMax) + Field(summary.SmoothedErrorSlope);
    }
    if (columns.Reference) {
        fields += Field(summary.ReferenceMaxDeviation);
        if (columns.Smoothed)
            fields += Field(summary.SmoothedReferenceMaxDeviation);
    }
    if (columns.StepError || columns.Reference)
        fields += "," + CsvQuoted(summary.Note);
    return fields;
}
