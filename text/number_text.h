#pragma once

// Text-to-number conversion of the input fields. No widget code here, so it
// can be tested and fuzzed on its own.
//
// Accepted: spaces (character 32) around the number; an optional sign;
// digits, optionally the decimal separator and more digits (a digit or the
// separator must follow the sign, so a lone separator reads as 0); an
// optional exponent: E or e, an optional sign and at least one digit. No
// group separators, nothing else. The value is the text correctly rounded
// to the 80-bit extended type; a value beyond its range is refused.

#include "orbit/errors.h"

#include <string>

// A refused text: "'<text>' is not a valid floating point value".
struct TConvertError : TOrbitError {
    explicit TConvertError(const std::string& text);
};

// `text` and `decimalSeparator` are UTF-8; the separator is the one of the
// regional settings (usually "." or ",").
long double TextToExtended(const std::string& text, const std::string& decimalSeparator);

// TextToExtended stored in a double: a value beyond the double range throws
// TFloatFault("Floating point overflow").
double TextToDouble(const std::string& text, const std::string& decimalSeparator);
