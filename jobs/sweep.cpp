#include "jobs/sweep.h"

#include "text/name_table.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace {

const TNamed<TSweepInput> kNamedInputs[] = {
    {TSweepInput::Eccentricity, "eccentricity"},
    {TSweepInput::Step, "step"},
    {TSweepInput::Angle, "angle"},
    {TSweepInput::VelocityIncrement, "dv"},
};

// The same inputs by the names of the CSV's columns, read beside the others.
const TNamed<TSweepInput> kColumnNamedInputs[] = {
    {TSweepInput::Eccentricity, "e"},
    {TSweepInput::Step, "dt"},
    {TSweepInput::Angle, "phi0"},
};

using TWide = __int128;

// A decimal read exactly: Mantissa times ten to the Exponent.
struct TDecimal {
    TWide Mantissa = 0;
    int Exponent = 0;
};

// `text` as std::to_chars writes a finite double, [-] digits [. digits]
// [e sign digits], or nothing when its digits do not fit.
std::optional<TDecimal> ReadDecimal(const std::string& text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    TDecimal decimal;
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        digits = true;
        if (__builtin_mul_overflow(decimal.Mantissa, TWide(10), &decimal.Mantissa) ||
            __builtin_add_overflow(decimal.Mantissa, TWide(c - '0'), &decimal.Mantissa))
            return std::nullopt;
        if (point)
            --decimal.Exponent;
    }
    if (!digits)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        int exponent = 0;
        const char* begin = text.data() + at + 1;
        if (begin < text.data() + text.size() && *begin == '+')
            ++begin;
        const auto read = std::from_chars(begin, text.data() + text.size(), exponent);
        if (read.ec != std::errc() || exponent < -400 || exponent > 400)
            return std::nullopt;
        decimal.Exponent += exponent;
        at = static_cast<std::size_t>(read.ptr - text.data());
    }
    if (at != text.size())
        return std::nullopt;
    if (negative)
        decimal.Mantissa = -decimal.Mantissa;
    return decimal;
}

bool ScaleByTen(TWide& value, int times)
{
    for (int k = 0; k < times; ++k) {
        if (__builtin_mul_overflow(value, TWide(10), &value))
            return false;
    }
    return true;
}

std::string WholeText(TWide value)
{
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

// The double nearest to numerator / denominator (denominator > 0), or
// nothing when the long division could overflow. The quotient is written
// as a decimal cut after more digits than any double's rounding midpoint
// near it has, with a last 1 standing for a nonzero rest, so that the
// correctly rounding reader rounds it as it would the exact quotient.
std::optional<double> NearestDouble(TWide numerator, TWide denominator)
{
    if (denominator <= 0 || denominator > std::numeric_limits<TWide>::max() / 10 ||
        numerator == std::numeric_limits<TWide>::min())
        return std::nullopt;
    const bool negative = numerator < 0;
    const TWide magnitude = negative ? -numerator : numerator;
    const TWide whole = magnitude / denominator;
    TWide rest = magnitude % denominator;
    std::string text = (negative ? "-" : "") + WholeText(whole) + ".";
    // A double's midpoint at 2^e has 53 - e decimals; each leading zero
    // of a quotient below 1 costs at most four more.
    int limit = 64;
    bool leading = whole == 0;
    for (int digit = 0; rest != 0 && digit < limit; ++digit) {
        rest *= 10;
        const int next = static_cast<int>(rest / denominator);
        rest %= denominator;
        text += static_cast<char>('0' + next);
        if (leading && next != 0) {
            leading = false;
            limit = 4 * digit + 64;
        }
    }
    if (rest != 0)
        text += '1';
    double value = 0.0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc())
        return std::nullopt;
    return value;
}

// The shortest decimal that reads as `value`.
std::optional<TDecimal> ShortestDecimal(double value)
{
    char shortest[64];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value);
    if (written.ec != std::errc())
        return std::nullopt;
    return ReadDecimal(std::string(shortest, written.ptr));
}

// Value `i` of `axis` from its exact decimals, or nothing where they do not fit.
std::optional<double> ExactSweepValue(const TSweepAxis& axis, std::size_t i)
{
    const std::optional<TDecimal> from = ShortestDecimal(axis.From);
    const std::optional<TDecimal> to = ShortestDecimal(axis.To);
    if (!from || !to)
        return std::nullopt;
    // Both over one power of ten: from = a 10^e, to = b 10^e.
    const int exponent = std::min(from->Exponent, to->Exponent);
    TWide a = from->Mantissa;
    TWide b = to->Mantissa;
    if (!ScaleByTen(a, from->Exponent - exponent) || !ScaleByTen(b, to->Exponent - exponent))
        return std::nullopt;
    // from + i (to - from) / (n - 1) = (a (n - 1) + i (b - a)) 10^e / (n - 1).
    const TWide steps = static_cast<TWide>(axis.Count - 1);
    const TWide index = static_cast<TWide>(i);
    TWide span;
    TWide start;
    TWide offset;
    TWide numerator;
    if (__builtin_sub_overflow(b, a, &span) || __builtin_mul_overflow(a, steps, &start) ||
        __builtin_mul_overflow(index, span, &offset) || __builtin_add_overflow(start, offset, &numerator))
        return std::nullopt;
    TWide denominator = steps;
    const bool scaled = exponent < 0 ? ScaleByTen(denominator, -exponent) : ScaleByTen(numerator, exponent);
    if (!scaled)
        return std::nullopt;
    return NearestDouble(numerator, denominator);
}

} // namespace

const char* SweepInputName(TSweepInput input)
{
    const char* name = NameOf(kNamedInputs, input);
    return name ? name : "";
}

bool ParseSweepInputName(const std::string& name, TSweepInput& input)
{
    return ParseName(kNamedInputs, name, input) || ParseName(kColumnNamedInputs, name, input);
}

void SetSweepInput(TOrbitInputs& inputs, TSweepInput input, double value)
{
    switch (input) {
    case TSweepInput::Eccentricity:
        inputs.Eccentricity = value;
        break;
    case TSweepInput::Step:
        inputs.Step = value;
        break;
    case TSweepInput::Angle:
        inputs.StartAngle = value;
        break;
    case TSweepInput::VelocityIncrement:
        inputs.VelocityIncrement = value;
        break;
    }
}

double SweepValue(const TSweepAxis& axis, std::size_t i)
{
    if (i == 0)
        return axis.From;
    if (i + 1 == axis.Count)
        return axis.To;
    if (const std::optional<double> exact = ExactSweepValue(axis, i))
        return *exact;
    // Each operation rounds to a double: the product first, then the
    // quotient, then the sum.
    const double span = axis.To - axis.From;
    const double offset = (static_cast<double>(i) * span) / static_cast<double>(axis.Count - 1);
    return axis.From + offset;
}

std::optional<std::size_t> SweepRunCount(const TSweep& sweep)
{
    std::size_t count = 1;
    for (const TSweepAxis& axis : sweep.Axes) {
        if (axis.Count != 0 && count > std::numeric_limits<std::size_t>::max() / axis.Count)
            return std::nullopt;
        count *= axis.Count;
    }
    return count;
}

TOrbitInputs SweepRunInputs(const TSweep& sweep, std::size_t index)
{
    // Mixed-radix digits of the index, the last axis the lowest digit.
    std::vector<std::size_t> positions(sweep.Axes.size());
    for (std::size_t k = sweep.Axes.size(); k-- > 0;) {
        positions[k] = index % sweep.Axes[k].Count;
        index /= sweep.Axes[k].Count;
    }
    TOrbitInputs inputs = sweep.Base;
    for (std::size_t k = 0; k < sweep.Axes.size(); ++k)
        SetSweepInput(inputs, sweep.Axes[k].Input, SweepValue(sweep.Axes[k], positions[k]));
    return inputs;
}

TRunRange SweepPart(std::size_t runCount, std::size_t part, std::size_t parts)
{
    const std::size_t share = runCount / parts;
    const std::size_t longer = runCount % parts; // shares holding share + 1 runs
    const auto start = [&](std::size_t k) { return k * share + (k < longer ? k : longer); };
    return TRunRange{start(part - 1), start(part)};
}
