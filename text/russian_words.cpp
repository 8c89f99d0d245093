/*
 * Turns numbers into short Russian phrases by rounding the number and adding a unit or noun. Short
 * durations, days and ratios go to Decimals with a set number of decimals; distances and rates go
 * through TwoSignificant, which picks that number by magnitude first. Point counts take their noun
 * from CountForm. Nothing is kept between calls.
 */
#include "text/russian_words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Russian counts: 1, 21, 31 ... take the singular; 2-4, 22-24 ... the
// paucal; the rest, 11-14 included, the plural.
enum TCountForm { cfOne, cfFew, cfMany };

// The last digit picks the form unless the last two fall in 11-14: 121 gives cfOne, but 111 falls
// through to cfMany, as 0 does.
TCountForm CountForm(std::size_t count)
{
    const std::size_t lastTwo = count % 100;
    const std::size_t last = count % 10;
    if (last == 1 && lastTwo != 11)
        return cfOne;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return cfFew;
    return cfMany;
}

std::string Decimals(double value, int decimals, const std::string& decimalSeparator)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // With no decimals, or for an infinite value, there is no point to replace and the text stays
    // as printed.
    const std::size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, decimalSeparator);
    return text;
}

std::string TwoDigits(long long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", value);
    return buffer;
}

} // namespace

std::string DurationText(double seconds, const std::string& decimalSeparator)
{
    if (seconds < 1.0)
        return Decimals(seconds, 2, decimalSeparator) + " с";
    if (seconds < 10.0)
        return Decimals(seconds, 1, decimalSeparator) + " с";
    // Rounded before the unit is chosen, so 59.7 becomes 60 and reads "1 мин 00 с", not "60 с".
    const long long whole = std::llround(seconds);
    if (whole < 60)
        return std::to_string(whole) + " с";
    if (whole < 3600)
        return std::to_string(whole / 60) + " мин " + TwoDigits(whole % 60) + " с";
    // Leftover seconds are dropped, not rounded: 3779 gives "1 ч 02 мин".
    return std::to_string(whole / 3600) + " ч " + TwoDigits(whole % 3600 / 60) + " мин";
}

namespace {

// `value` to two significant digits: "0,18", "18", "1,9", "-49".
std::string TwoSignificant(double value, const std::string& decimalSeparator)
{
    // As many decimals as the first digit's place leaves.
    int decimals = 0;
    // Zero and non-finite values have no usable logarithm to cast to int, so they keep 0 decimals.
    // For 0.18 the floor is -1, which gives 2.
    if (value != 0.0 && std::isfinite(value))
        decimals = std::max(0, 1 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    std::string text = Decimals(value, decimals, decimalSeparator);
    // 9.96 rounds up to "10,0": the second digit is then a zero to drop.
    const std::size_t point = text.find(decimalSeparator);
    if (point != std::string::npos && decimals > 0) {
        const std::string digits = text.substr(0, point) + text.substr(point + decimalSeparator.size());
        const std::size_t first = digits.find_first_not_of("-0");
        if (first != std::string::npos && digits.size() - first > 2)
            text.pop_back();
        // Dropping the zero of "10,0" leaves "10,", so the separator goes too, by its full length
        // as it may be several bytes. 0.0996 prints as "0,100" and ends as "0,10".
        if (text.size() >= decimalSeparator.size() &&
            text.compare(text.size() - decimalSeparator.size(), decimalSeparator.size(), decimalSeparator) == 0)
            text.erase(text.size() - decimalSeparator.size());
    }
    return text;
}

} // namespace

std::string DistanceText(double metres, const std::string& decimalSeparator)
{
    const bool kilometres = std::fabs(metres) >= 1000.0;
    return TwoSignificant(kilometres ? metres / 1000.0 : metres, decimalSeparator) + (kilometres ? " км" : " м");
}

std::string RateText(double metresPerDay, const std::string& decimalSeparator)
{
    return TwoSignificant(metresPerDay, decimalSeparator) + " м/сут";
}

std::string DayText(double days, const std::string& decimalSeparator)
{
    return Decimals(days, 2, decimalSeparator) + " сут";
}

std::string RatioText(double ratio, const std::string& decimalSeparator)
{
    return Decimals(ratio, 2, decimalSeparator);
}

std::string PointCountText(std::size_t count)
{
    // Indexed by TCountForm, so the order must match the enumerators.
    static const char* const endings[] = {" точка", " точки", " точек"};
    return std::to_string(count) + endings[CountForm(count)];
}

std::string PointCountAfterText(std::size_t count)
{
    // The genitive has one form for both cfFew and cfMany.
    return std::to_string(count) + (CountForm(count) == cfOne ? " точки" : " точек");
}

// The casts matter where char is signed: a Cyrillic letter's last byte would be negative and
// compare below the full stop.
std::string SentenceText(const std::string& message)
{
    // Every byte of a multi-byte UTF-8 character sorts after ".", as the character does.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}

std::string StepErrorMarkText() { return "апсида не определена в оценке шага"; }

std::string ReferenceMarkText() { return "апсида не определена в опорном решении"; }
