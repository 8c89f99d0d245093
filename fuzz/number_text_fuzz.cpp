// The text-to-number conversion on any bytes.
//
// Input: one selector byte, then the text. The selector picks the decimal
// separator (its value mod 3: ".", ",", or the two-byte U+066B), the
// caller's rounding mode (its value / 3 mod 4) and whether flags are already
// raised when the conversion starts (its value / 12 mod 2).
//
// Checked for every text: it is accepted exactly when a regular expression
// of the grammar matches it and its value is inside the extended range; an
// accepted value is the one glibc's strtold_l finds for the same number in
// the C locale, rounding to nearest; a refused text gets TConvertError with
// the text quoted; TextToDouble stores that value as a double, or refuses
// its overflow; the caller's rounding mode and flags are left as found.

#include "text/number_text.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <regex>
#include <stdlib.h>
#include <string>

namespace {

struct TSeparator {
    const char* text;
    const char* inRegex; // the same bytes, escaped for the expression
};

const TSeparator kSeparators[] = {
    {".", "\\."},
    {",", ","},
    {"\xD9\xAB", "\xD9\xAB"},
};

const int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// Flags a caller may have raised before: they must still be raised after,
// and none of the conversion's own may join them.
constexpr int kPresetFlags = FE_INVALID | FE_DIVBYZERO | FE_INEXACT;

// The grammar, written out independently of the conversion's scanner:
//   spaces* [+-]? (digits+ (sep digits*)? | sep digits*) ([eE][+-]?digits+)? spaces*
// libstdc++ backtracks recursively, one frame per character, which long
// texts would turn into a stack overflow; its __polynomial flag selects the
// breadth-first matcher, whose depth does not grow with the text.
std::regex MakeGrammar(const std::string& sep)
{
    return std::regex(" *[+-]?([0-9]+(" + sep + "[0-9]*)?|" + sep + "[0-9]*)([eE][+-]?[0-9]+)? *",
                      std::regex::ECMAScript | std::regex_constants::__polynomial);
}

const std::regex& GrammarFor(std::size_t separator)
{
    static const std::regex grammars[] = {
        MakeGrammar(kSeparators[0].inRegex),
        MakeGrammar(kSeparators[1].inRegex),
        MakeGrammar(kSeparators[2].inRegex),
    };
    return grammars[separator];
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

[[noreturn]] void Fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "number_text_fuzz: %s for text '%s' (%zu bytes)\n", what, text.c_str(), text.size());
    std::abort();
}

struct TExpected {
    bool accepted;
    long double value;
};

// What the text should give, for a text the grammar matches: the spaces
// trimmed, the separator replaced by ".", read by strtold_l rounding to
// nearest. Without a digit before the exponent the number is a zero of the
// text's sign, which strtold would not read at all.
TExpected ExpectedValue(const std::string& text, const std::string& separator)
{
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    std::string number = text.substr(first, last - first + 1);
    const std::size_t at = number.find(separator);
    if (at != std::string::npos)
        number.replace(at, separator.size(), ".");

    const std::size_t mantissaEnd = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, mantissaEnd);
    if (mantissa.find_first_of("0123456789") == std::string::npos)
        return {true, number[0] == '-' ? -0.0L : 0.0L};

    std::fesetround(FE_TONEAREST);
    errno = 0;
    char* end = nullptr;
    const long double value = strtold_l(number.c_str(), &end, CLocale());
    const int error = errno;
    if (end != number.c_str() + number.size())
        Fail("strtold_l did not read the whole of a text the grammar matches", text);
    return {!(error == ERANGE && std::isinf(value)), value};
}

// The message must hold the whole text, bytes after a NUL included, so it
// is compared over its full length once it agrees up to the first NUL.
bool IsMessage(const char* what, const std::string& message)
{
    return std::strlen(what) == std::strlen(message.c_str())
           && std::memcmp(what, message.c_str(), message.size() + 1) == 0;
}

bool SameValue(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned selector = data[0];
    const std::size_t separatorIndex = selector % 3;
    const std::string separator = kSeparators[separatorIndex].text;
    const int rounding = kRoundingModes[(selector / 3) % 4];
    const int preset = (selector / 12) % 2 ? kPresetFlags : 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const bool matches = std::regex_match(text, GrammarFor(separatorIndex));
    const TExpected expected = matches ? ExpectedValue(text, separator) : TExpected{false, 0.0L};

    // The conversions, in the caller's environment the selector picked.
    const std::string message = "'" + text + "' is not a valid floating point value";
    bool accepted = false;
    long double value = 0.0L;
    bool refusedWithMessage = false;
    bool doubleAccepted = false;
    double doubleValue = 0.0;
    bool doubleRefusedWithMessage = false;
    bool doubleOverflowed = false;
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(preset);
    std::fesetround(rounding);
    try {
        value = TextToExtended(text, separator);
        accepted = true;
    } catch (const TConvertError& e) {
        refusedWithMessage = IsMessage(e.what(), message);
    }
    try {
        doubleValue = TextToDouble(text, separator);
        doubleAccepted = true;
    } catch (const TConvertError& e) {
        doubleRefusedWithMessage = IsMessage(e.what(), message);
    } catch (const TFloatFault& e) {
        doubleOverflowed = std::string(e.what()) == "Floating point overflow";
    }
    const int roundingAfter = std::fegetround();
    const int flagsAfter = std::fetestexcept(FE_ALL_EXCEPT);
    std::fesetenv(FE_DFL_ENV);

    if (roundingAfter != rounding)
        Fail("the caller's rounding mode changed", text);
    if (flagsAfter != preset)
        Fail("the caller's flags changed", text);

    if (accepted != expected.accepted)
        Fail(accepted ? "accepted a text outside the grammar or the range" : "refused a valid text", text);
    if (!accepted) {
        if (!refusedWithMessage)
            Fail("wrong refusal message", text);
        if (!doubleRefusedWithMessage)
            Fail("TextToDouble did not refuse the text as TextToExtended did", text);
        return 0;
    }
    if (!SameValue(value, expected.value))
        Fail("value is not the correctly rounded one", text);

    // Beyond DBL_MAX plus half its ulp the double rounds to infinity.
    const long double doubleOverflow = 0x1.fffffffffffff8p1023L;
    if (std::fabs(value) >= doubleOverflow) {
        if (!doubleOverflowed)
            Fail("TextToDouble did not refuse a value beyond the double range", text);
    } else {
        if (!doubleAccepted)
            Fail("TextToDouble refused a value inside the double range", text);
        volatile long double input = value; // rounded here in the default environment
        const double rounded = static_cast<double>(input);
        if (doubleValue != rounded || std::signbit(doubleValue) != std::signbit(rounded))
            Fail("TextToDouble is not the extended value rounded to a double", text);
    }
    return 0;
}
