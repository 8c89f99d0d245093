#pragma once

// The columns of a study's summary, defined once: the CSV header, the
// package descriptor's fields, the series table's columns and the map's
// figures all read this table. jobs/ gives each column's value for a run
// (SummaryValue); a figure added here appears in every one of them.

#include "text/study_options.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Every column; jobs/ has a value for each.
enum class TSummaryField {
    Index,
    Eccentricity,
    Step,
    StartAngle,
    VelocityIncrement,
    Drift,
    Mode,
    Status,
    Message,
    Points,
    FirstDay,
    LastDay,
    MinMetres,
    MaxMetres,
    MeanMetres,
    Slope,
    SmoothedPoints,
    SmoothedChange,
    SmoothedSlope,
    ErrorMax,
    ErrorSlope,
    SmoothedErrorMax,
    SmoothedErrorSlope,
    ReferenceMaxDeviation,
    SmoothedReferenceMaxDeviation,
    AccuracyNote,
    ErrorMedian,
    ErrorP95,
    SmoothedErrorMedian,
    SmoothedErrorP95,
    ReferenceMedianDeviation,
    ReferenceP95Deviation,
    SmoothedReferenceMedianDeviation,
    SmoothedReferenceP95Deviation,
    ReferenceMeanAxisOffset,
    ReferenceAxisSlope,
    ErrorCheckRatio,
    SmoothedErrorCheckRatio,
    ReferenceUnpaired,
    ExtrapolatedChange,
    ExtrapolatedSlope,
    DerivativeMaxE,
    DerivativeMaxPhi0,
    DerivativeMaxDv,
    DerivativeMaxDrift,
    SmoothedDerivativeMaxE,
    SmoothedDerivativeMaxPhi0,
    SmoothedDerivativeMaxDv,
    SmoothedDerivativeMaxDrift,
    SigmaMax,
    SmoothedSigmaMax,
    SigmaNote,
    DriftFactor,
};

// When a column is present: always, or with what `TStudyOptions` adds
// (the smoothed kinds of the estimate and the reference need both).
enum class TSummaryGroup {
    Run,
    Smoothed,
    StepError,
    SmoothedStepError,
    Reference,
    SmoothedReference,
    Accuracy,
    ErrorCheck,
    SmoothedErrorCheck,
    Extrapolated,
    Sensitivity,
    SmoothedSensitivity,
    Sigma,
    SmoothedSigma,
    Drawn,
};

// How a value is written in the CSV: a whole number, a double read back
// exactly, a word as it is, or a text always quoted.
enum class TSummaryKind { Integer, Number, Word, Quoted };

// Whether the series table shows a column: never, always when present, or
// only in a series without smoothed curves (where it stands for the smoothed
// figure that such a series shows instead).
enum class TTableShow { No, Yes, Unsmoothed };

struct TSummaryColumn {
    TSummaryField Field;
    const char* Name;  // in the CSV header
    const char* Title; // in the series table and the map, with its unit: "наклон, м/сут"
    const char* Unit;  // in the descriptor: "m", "m/d", "d", "s", "rad", "m/s", or ""
    TSummaryKind Kind;
    TSummaryGroup Group;
    const char* Description;
    TTableShow Table = TTableShow::No;
    int MapPlace = 0; // where the map lists it, lower first; 0 when the map does not offer it
};

// Every column, in the CSV's order.
const std::vector<TSummaryColumn>& SummaryColumns();

// The column of `field`.
const TSummaryColumn& SummaryColumn(TSummaryField field);

// Whether `column` is present with `options`.
bool ColumnPresent(const TSummaryColumn& column, const TStudyOptions& options);

// The CSV's columns with `options`, in order.
std::vector<const TSummaryColumn*> CsvSummaryColumns(const TStudyOptions& options);

// The series table's columns with `options`, in order; the first says how the run ended.
std::vector<const TSummaryColumn*> TableSummaryColumns(const TStudyOptions& options);

// The figures the map offers with `options`, in the order of their places.
std::vector<const TSummaryColumn*> MapSummaryColumns(const TStudyOptions& options);

// The slope a one-input series plots against the value varied, and the
// slope of its estimated error, which the chart's bars show.
TSummaryField SeriesSlopeField(bool smoothed);
TSummaryField SeriesSlopeErrorField(bool smoothed);

// The Table Schema type of a column: "integer", "number" or "string".
const char* SchemaType(TSummaryKind kind);

// One column's value for a run: the member its kind reads. A figure that
// does not exist is empty.
struct TSummaryValue {
    std::optional<std::size_t> Count; // Integer
    std::optional<double> Number;     // Number
    std::string Text;                 // Word and Quoted
    std::string Words;                // what the series table shows instead of Text, if not empty
};

// The header line of `columns`, ending in "\n".
std::string SummaryHeaderLine(const std::vector<const TSummaryColumn*>& columns);

// `value` as a field of `column`: a number that reads back as the same
// double, a quoted text with its quotes doubled, "" for an empty figure.
std::string SummaryCsvField(const TSummaryColumn& column, const TSummaryValue& value);
