#include "text/point_text.h"

#include <charconv>
#include <system_error>

std::string ShortestNumberText(double value, const std::string& decimalSeparator)
{
    // Without a format argument to_chars gives the shortest text that reads
    // back exactly, fixed or scientific, always with a '.' (the C locale's).
    char digits[64];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    std::string text;
    for (const char* c = digits; c != written.ptr; ++c) {
        if (*c == '.')
            text += decimalSeparator;
        else
            text += *c;
    }
    return text;
}

std::string InputValueText(double value, const std::string& decimalSeparator)
{
    // Six significant digits in scientific form read back as the rounded
    // double, which then gets its shortest text.
    char digits[64];
    const std::to_chars_result rounded =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 5);
    double shown = value;
    std::from_chars(digits, rounded.ptr, shown);
    return ShortestNumberText(shown, decimalSeparator);
}

std::string PointsText(const TPointSeries& series, const std::string& decimalSeparator)
{
    std::string text = "дни\tметры\n";
    for (int i = 0; i < series.Count(); ++i) {
        text += ShortestNumberText(series.X(i), decimalSeparator);
        text += '\t';
        text += ShortestNumberText(series.Y(i), decimalSeparator);
        text += '\n';
    }
    return text;
}
