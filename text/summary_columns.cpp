/*
 * Holds one table of summary columns and derives from it the column lists for the CSV, the series
 * table and the map. A column passes two tests: its group must be switched on by the study
 * options, and the output must want it. The lists are pointers into the table, so a column's name,
 * kind and place are written down once. The CSV header and the CSV fields are then written from
 * such a column, and a row lines up with its header only when both walk the same list.
 */
#include "text/summary_columns.h"

#include "text/csv_fields.h"

#include <algorithm>
#include <stdexcept>

namespace {

using F = TSummaryField;
using G = TSummaryGroup;
using K = TSummaryKind;
using T = TTableShow;

// The order of the rows is the order of the CSV and of the series table; the enumerators' order
// plays no part. The last two values of a row may be left out, which keeps the column out of the
// series table and off the map. Map places go in tens with related figures in between: 10 is the
// smoothed slope and 11 the extrapolated one, so a new figure can be slotted in without
// renumbering. The vector is constant, so pointers to its elements stay good until the program
// ends.
const std::vector<TSummaryColumn> kColumns = {
    {F::Index, "index", "№", "", K::Integer, G::Run, "the run's number in the whole sweep, from 1"},
    {F::Eccentricity, "e", "эксцентриситет", "", K::Number, G::Run, "eccentricity"},
    {F::Step, "dt", "шаг, с", "s", K::Number, G::Run, "integration step"},
    {F::StartAngle, "phi0", "стартовый угол, рад", "rad", K::Number, G::Run, "starting angle of the drift"},
    {F::VelocityIncrement, "dv", "добавка скорости, м/с", "m/s", K::Number, G::Run, "starting velocity increment"},
    {F::Drift, "drift", "дрейф", "", K::Word, G::Run, "on or off"},
    {F::Mode, "mode", "режим", "", K::Word, G::Run, "axis-minus-half-sum, axis-minus-radius or half-sum"},
    {F::Status, "status", "итог", "", K::Word, G::Run, "ok, fault or refused", T::Yes},
    {F::Message, "message", "сообщение", "", K::Quoted, G::Run, "the fault's or refusal's text"},
    {F::Points, "points", "точек", "", K::Integer, G::Run, "number of points", T::Yes},
    {F::FirstDay, "first_day", "первый день", "d", K::Number, G::Run, "time of the first point"},
    {F::LastDay, "last_day", "последний день", "d", K::Number, G::Run, "time of the last point"},
    {F::MinMetres, "min_m", "наименьшее, м", "m", K::Number, G::Run, "least value"},
    {F::MaxMetres, "max_m", "наибольшее, м", "m", K::Number, G::Run, "greatest value"},
    {F::MeanMetres, "mean_m", "среднее, м", "m", K::Number, G::Run, "mean value", T::No, 40},
    {F::Slope, "slope_m_per_day", "наклон, м/сут", "m/d", K::Number, G::Run, "least-squares slope of the points",
     T::Unsmoothed, 30},
    {F::SmoothedPoints, "smoothed_points", "сглаж. точек", "", K::Integer, G::Smoothed,
     "number of points of the smoothed curve"},
    {F::SmoothedChange, "smoothed_change_m", "сглаж. изменение, м", "m", K::Number, G::Smoothed,
     "last smoothed value minus the first", T::Yes, 20},
    {F::SmoothedSlope, "smoothed_slope_m_per_day", "сглаж. наклон, м/сут", "m/d", K::Number, G::Smoothed,
     "least-squares slope of the smoothed curve", T::Yes, 10},
    {F::ErrorMax, "error_max_m", "погрешность, м", "m", K::Number, G::StepError,
     "largest estimated error of the step", T::Unsmoothed, 60},
    {F::ErrorSlope, "error_slope_m_per_day", "наклон погрешности, м/сут", "m/d", K::Number, G::StepError,
     "least-squares slope of the estimated error: the step error's share of slope_m_per_day"},
    {F::SmoothedErrorMax, "smoothed_error_max_m", "сглаж. погрешность, м", "m", K::Number, G::SmoothedStepError,
     "largest estimated error of the smoothed curve", T::Yes, 50},
    {F::SmoothedErrorSlope, "smoothed_error_slope_m_per_day", "сглаж. наклон погрешности, м/сут", "m/d", K::Number,
     G::SmoothedStepError, "least-squares slope of the smoothed curve's error"},
    {F::ReferenceMaxDeviation, "reference_max_dev_m", "от физики, м", "m", K::Number, G::Reference,
     "largest deviation from the physical reference", T::Unsmoothed, 80},
    {F::SmoothedReferenceMaxDeviation, "smoothed_reference_max_dev_m", "сглаж. от физики, м", "m", K::Number,
     G::SmoothedReference, "largest deviation of the smoothed curve from the reference", T::Yes, 70},
    {F::AccuracyNote, "accuracy_note", "примечание", "", K::Quoted, G::Accuracy,
     "what limits the accuracy figures, and which points decide a largest figure", T::Yes},
    {F::ReferenceUnpaired, "reference_unpaired_points", "без пары в опорном решении", "", K::Integer, G::Reference,
     "run points left without a reference point, raw and smoothed"},
    {F::ErrorMedian, "error_median_m", "погрешность, медиана, м", "m", K::Number, G::StepError,
     "median of the estimated error's magnitude, marked points left out", T::Unsmoothed, 61},
    {F::ErrorP95, "error_p95_m", "погрешность, 95 %, м", "m", K::Number, G::StepError,
     "95th percentile (nearest rank) of the estimated error's magnitude, marked points left out", T::Unsmoothed, 62},
    {F::SmoothedErrorMedian, "smoothed_error_median_m", "сглаж. погрешность, медиана, м", "m", K::Number,
     G::SmoothedStepError, "median of the smoothed curve's estimated error magnitude, marked points left out", T::Yes,
     51},
    {F::SmoothedErrorP95, "smoothed_error_p95_m", "сглаж. погрешность, 95 %, м", "m", K::Number, G::SmoothedStepError,
     "95th percentile (nearest rank) of the smoothed curve's estimated error magnitude, marked points left out",
     T::Yes, 52},
    {F::ReferenceMedianDeviation, "reference_median_dev_m", "от физики, медиана, м", "m", K::Number, G::Reference,
     "median deviation from the physical reference, marked points left out", T::Unsmoothed, 81},
    {F::ReferenceP95Deviation, "reference_p95_dev_m", "от физики, 95 %, м", "m", K::Number, G::Reference,
     "95th percentile (nearest rank) of the deviation from the reference, marked points left out", T::Unsmoothed, 82},
    {F::SmoothedReferenceMedianDeviation, "smoothed_reference_median_dev_m", "сглаж. от физики, медиана, м", "m",
     K::Number, G::SmoothedReference,
     "median deviation of the smoothed curve from the reference, marked points left out", T::Yes, 71},
    {F::SmoothedReferenceP95Deviation, "smoothed_reference_p95_dev_m", "сглаж. от физики, 95 %, м", "m", K::Number,
     G::SmoothedReference,
     "95th percentile (nearest rank) of the smoothed curve's deviation from the reference, marked points left out",
     T::Yes, 72},
    {F::ReferenceMeanAxisOffset, "reference_mean_a_offset_m", "физика: средняя полуось − a, м", "m", K::Number,
     G::Reference, "the reference's osculating semi-major axis averaged over time, minus the nominal a", T::Yes, 90},
    {F::ReferenceAxisSlope, "reference_a_slope_m_per_day", "физика: наклон полуоси, м/сут", "m/d", K::Number,
     G::Reference, "least-squares slope of the reference's osculating semi-major axis", T::Yes, 91},
    {F::ErrorCheckRatio, "error_check_ratio", "проверка оценки", "", K::Number, G::ErrorCheck,
     "max|y(dt) - y(dt/2)| / max|y(dt/2) - y(dt/4)| over paired points: about 2 where the estimate holds",
     T::Unsmoothed, 63},
    {F::SmoothedErrorCheckRatio, "smoothed_error_check_ratio", "сглаж. проверка оценки", "", K::Number,
     G::SmoothedErrorCheck, "the same ratio of the smoothed curves", T::Yes, 53},
    {F::ExtrapolatedChange, "extrapolated_change_m", "уточн. изменение, м", "m", K::Number, G::Extrapolated,
     "last value of the smoothed curve extrapolated to a vanishing step minus the first", T::Yes, 21},
    {F::ExtrapolatedSlope, "extrapolated_slope_m_per_day", "уточн. наклон, м/сут", "m/d", K::Number, G::Extrapolated,
     "least-squares slope of the smoothed curve extrapolated to a vanishing step", T::Yes, 11},
    {F::DerivativeMaxE, "d_e_max_m", "|∂/∂e| наиб., м", "m", K::Number, G::Sensitivity,
     "largest magnitude of the points' derivative by e, m per unit of e"},
    {F::DerivativeMaxPhi0, "d_phi0_max_m", "|∂/∂φ0| наиб., м/рад", "m/rad", K::Number, G::Sensitivity,
     "largest magnitude of the points' derivative by phi0, m per rad"},
    {F::DerivativeMaxDv, "d_dv_max_m", "|∂/∂ΔV| наиб., с", "s", K::Number, G::Sensitivity,
     "largest magnitude of the points' derivative by dv, m per m/s"},
    {F::DerivativeMaxDrift, "d_drift_max_m", "|D ∂/∂D| наиб., м", "m", K::Number, G::Sensitivity,
     "largest magnitude of the points' derivative by the drift amplitude D, as D d/dD: m per relative change of D"},
    {F::SmoothedDerivativeMaxE, "smoothed_d_e_max_m", "сглаж. |∂/∂e| наиб., м", "m", K::Number,
     G::SmoothedSensitivity, "the same of the smoothed curve, by e"},
    {F::SmoothedDerivativeMaxPhi0, "smoothed_d_phi0_max_m", "сглаж. |∂/∂φ0| наиб., м/рад", "m/rad", K::Number,
     G::SmoothedSensitivity, "the same of the smoothed curve, by phi0"},
    {F::SmoothedDerivativeMaxDv, "smoothed_d_dv_max_m", "сглаж. |∂/∂ΔV| наиб., с", "s", K::Number,
     G::SmoothedSensitivity, "the same of the smoothed curve, by dv"},
    {F::SmoothedDerivativeMaxDrift, "smoothed_d_drift_max_m", "сглаж. |D ∂/∂D| наиб., м", "m", K::Number,
     G::SmoothedSensitivity, "the same of the smoothed curve, by the drift amplitude"},
    {F::SigmaMax, "sigma_max_m", "полоса 1σ, м", "m", K::Number, G::Sigma,
     "largest half-width of the linear 1-sigma band of the points", T::Unsmoothed},
    {F::SmoothedSigmaMax, "smoothed_sigma_max_m", "сглаж. полоса 1σ, м", "m", K::Number, G::SmoothedSigma,
     "largest half-width of the smoothed curve's linear 1-sigma band", T::Yes},
    {F::SigmaNote, "sigma_note", "о полосе 1σ", "", K::Quoted, G::Sigma,
     "where the linear band is not to be trusted; empty where it holds", T::Yes},
    {F::DriftFactor, "drift_factor", "множитель дрейфа", "", K::Number, G::Drawn,
     "the factor the run's drift amplitude was drawn with"},
};

// `wanted` is a plain function pointer, which a lambda converts to only if it captures nothing.
// That is why the options are handed to it as an argument.
std::vector<const TSummaryColumn*> ColumnsWhere(const TStudyOptions& options, bool (*wanted)(const TSummaryColumn&,
                                                                                                const TStudyOptions&))
{
    std::vector<const TSummaryColumn*> columns;
    for (const TSummaryColumn& column : kColumns) {
        // Presence is tested first, so `wanted` judges only columns the options switch on and need
        // not repeat that test.
        if (ColumnPresent(column, options) && wanted(column, options))
            columns.push_back(&column);
    }
    return columns;
}

} // namespace

const std::vector<TSummaryColumn>& SummaryColumns() { return kColumns; }

const TSummaryColumn& SummaryColumn(TSummaryField field)
{
    // Searched by field, not indexed by the enumerator's value, because the two orders differ:
    // ReferenceUnpaired follows AccuracyNote directly in the table but comes after
    // SmoothedErrorCheckRatio in the enumeration.
    for (const TSummaryColumn& column : kColumns) {
        if (column.Field == field)
            return column;
    }
    // Reached when an enumerator has no row in the table; the message gives its numeric value.
    throw std::invalid_argument("no summary column " + std::to_string(static_cast<int>(field)));
}

bool ColumnPresent(const TSummaryColumn& column, const TStudyOptions& options)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a group is added.
    switch (column.Group) {
    case G::Run:
        return true;
    case G::Smoothed:
        return options.Smoothed;
    case G::StepError:
        return options.StepError;
    case G::SmoothedStepError:
        // A smoothed figure of the estimate needs both choices; StepError alone gives just the raw
        // figures.
        return options.StepError && options.Smoothed;
    case G::Reference:
        return options.Reference;
    case G::SmoothedReference:
        return options.Reference && options.Smoothed;
    case G::Accuracy:
        // One note serves both the estimate and the reference, so either of them brings the
        // column.
        return options.StepError || options.Reference;
    case G::ErrorCheck:
        // ErrorCheck without StepError adds no column, since the check is made on the estimate.
        return options.StepError && options.ErrorCheck;
    case G::SmoothedErrorCheck:
        return options.StepError && options.ErrorCheck && options.Smoothed;
    case G::Extrapolated:
        return options.StepError && options.Extrapolated;
    case G::Sensitivity:
        // Given sigmas bring the derivative columns even when Sensitivity is false. What counts is
        // that the optional holds a value, not what the sigmas are: a set of zeros is enough.
        return options.Sensitivity || options.Sigmas.has_value();
    case G::SmoothedSensitivity:
        return (options.Sensitivity || options.Sigmas.has_value()) && options.Smoothed;
    case G::Sigma:
        return options.Sigmas.has_value();
    case G::SmoothedSigma:
        return options.Sigmas.has_value() && options.Smoothed;
    case G::Drawn:
        return options.Drawn;
    }
    // Only a value outside the enumerators gets here, and it counts as absent.
    return false;
}

std::vector<const TSummaryColumn*> CsvSummaryColumns(const TStudyOptions& options)
{
    // The CSV takes every present column, so the options alone decide its width.
    return ColumnsWhere(options, [](const TSummaryColumn&, const TStudyOptions&) { return true; });
}

// With default options this gives status, points and slope_m_per_day. With Smoothed set the raw
// slope gives way, and the list is status, points, smoothed_change_m and smoothed_slope_m_per_day.
// Status comes first because it is the first row of the table marked to be shown; a shown row
// placed before it would take that position.
std::vector<const TSummaryColumn*> TableSummaryColumns(const TStudyOptions& options)
{
    return ColumnsWhere(options, [](const TSummaryColumn& column, const TStudyOptions& chosen) {
        // An Unsmoothed column drops out as soon as smoothing is chosen, whether or not a smoothed
        // counterpart is present.
        return column.Table == T::Yes || (column.Table == T::Unsmoothed && !chosen.Smoothed);
    });
}

std::vector<const TSummaryColumn*> MapSummaryColumns(const TStudyOptions& options)
{
    // Place 0 is the default and means not offered, so a place has to be positive to count.
    std::vector<const TSummaryColumn*> columns =
        ColumnsWhere(options, [](const TSummaryColumn& column, const TStudyOptions&) { return column.MapPlace > 0; });
    // The rows do not stand in the order of their places, so they are sorted here. With only
    // StepError set, the places met are 40, 30, 60, 61 and 62, and the map lists the slope, the
    // mean, then the largest, median and 95th percentile errors. The stable sort would leave two
    // columns sharing a place in table order.
    std::stable_sort(columns.begin(), columns.end(),
                     [](const TSummaryColumn* a, const TSummaryColumn* b) { return a->MapPlace < b->MapPlace; });
    return columns;
}

// Picks the field only, without looking at the options: the smoothed slope has a column just when
// Smoothed is set.
TSummaryField SeriesSlopeField(bool smoothed) { return smoothed ? F::SmoothedSlope : F::Slope; }

// Call it with the same `smoothed` as the slope's own choice, or the bars would belong to the
// other curve. Its columns also need StepError, while the slopes do not.
TSummaryField SeriesSlopeErrorField(bool smoothed) { return smoothed ? F::SmoothedErrorSlope : F::ErrorSlope; }

const char* SchemaType(TSummaryKind kind)
{
    switch (kind) {
    case K::Integer:
        return "integer";
    case K::Number:
        return "number";
    // The two text kinds differ in how the CSV quotes them, not in their schema type, so both fall
    // through to "string".
    case K::Word:
    case K::Quoted:
        break;
    }
    return "string";
}

std::string SummaryHeaderLine(const std::vector<const TSummaryColumn*>& columns)
{
    std::string header;
    // The comma is left out while the header is still empty, that is, before the first name. This
    // relies on no column having an empty name. An empty list gives a bare line break.
    for (const TSummaryColumn* column : columns)
        header += (header.empty() ? "" : ",") + std::string(column->Name);
    return header + "\n";
}

// The column's kind alone decides which member is read; a value filled into another member is
// ignored without an error. `Words` is not used here, so the CSV keeps `Text` even where the
// series table shows other wording.
std::string SummaryCsvField(const TSummaryColumn& column, const TSummaryValue& value)
{
    switch (column.Kind) {
    case K::Integer:
        // The test is whether a count exists, not whether it is nonzero: a count of 0 is written
        // "0", a missing one as an empty field.
        return value.Count ? std::to_string(*value.Count) : std::string();
    case K::Number:
        // As with counts, 0.0 is a figure and is written; only a missing number leaves the field
        // empty.
        return value.Number ? CsvNumber(*value.Number) : std::string();
    case K::Word:
        // Written without quoting or escaping, so a Word must not contain a comma, a quote or a
        // line break, which would shift or split the row. Free text belongs in a Quoted column.
        return value.Text;
    case K::Quoted:
        break;
    }
    // Quoted texts go through the quoting even when empty or free of commas.
    return CsvQuoted(value.Text);
}
