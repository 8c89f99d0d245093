#include "text/point_text.h"

#include <algorithm>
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

namespace {

constexpr int kMostDigits = 17; // any double reads back from 17 significant digits

// `value` rounded to `digits` significant digits: its scientific form
// read back as a double.
double Rounded(double value, int digits)
{
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// The fewest digits from `least` at which `a` and `b` round apart.
int DigitsApart(double a, double b, int least)
{
    int digits = least;
    while (digits < kMostDigits && Rounded(a, digits) == Rounded(b, digits))
        ++digits;
    return digits;
}

} // namespace

std::string RoundedValueText(double value, int digits, const std::string& decimalSeparator)
{
    return ShortestNumberText(Rounded(value, std::clamp(digits, 1, kMostDigits)), decimalSeparator);
}

std::string InputValueText(double value, const std::string& decimalSeparator)
{
    return RoundedValueText(value, 6, decimalSeparator);
}

std::vector<int> DistinguishingDigits(const std::vector<double>& values, int least)
{
    std::vector<int> digits(values.size(), least);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            // NaNs are unequal to everything but name no value to tell apart.
            if (values[i] == values[j] || values[i] != values[i] || values[j] != values[j])
                continue;
            const int apart = DigitsApart(values[i], values[j], least);
            digits[i] = std::max(digits[i], apart);
            digits[j] = std::max(digits[j], apart);
        }
    return digits;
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
