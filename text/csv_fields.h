#pragma once

// Fields of the program's CSV files: UTF-8, comma-separated, one record a
// line ending in "\n", a point as decimal mark whatever the locale.

#include "orbit/types.h"

#include <string>

// `value` in the shortest form that reads back to the same double
// (std::from_chars, or strtod in the C locale): "0.25", "-0", "1e+21".
// A NaN or an infinity is written "nan", "-inf" and so on.
std::string CsvNumber(double value);

// `text` between double quotes, each quote in it doubled.
std::string CsvQuoted(const std::string& text);

// `text` as it is, or quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// "on" or "off".
const char* DriftName(bool driftOn);

// The fields e,dt,phi0,dv,drift of `inputs`, joined by commas.
std::string InputsCsvFields(const TOrbitInputs& inputs);
