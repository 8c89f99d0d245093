#include "text/russian_words.h"

#include <cmath>
#include <cstdio>

namespace {

// Russian counts: 1, 21, 31 ... take the singular; 2-4, 22-24 ... the
// paucal; the rest, 11-14 included, the plural.
enum TCountForm { cfOne, cfFew, cfMany };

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
    const long long whole = std::llround(seconds);
    if (whole < 60)
        return std::to_string(whole) + " с";
    if (whole < 3600)
        return std::to_string(whole / 60) + " мин " + TwoDigits(whole % 60) + " с";
    return std::to_string(whole / 3600) + " ч " + TwoDigits(whole % 3600 / 60) + " мин";
}

std::string PointCountText(std::size_t count)
{
    static const char* const endings[] = {" точка", " точки", " точек"};
    return std::to_string(count) + endings[CountForm(count)];
}

std::string PointCountAfterText(std::size_t count)
{
    return std::to_string(count) + (CountForm(count) == cfOne ? " точки" : " точек");
}

std::string SentenceText(const std::string& message)
{
    // Every byte of a multi-byte UTF-8 character sorts after ".", as the character does.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}
