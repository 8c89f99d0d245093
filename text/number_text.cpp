#include "text/number_text.h"

#include "orbit/float_faults.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <locale.h>
#include <new>
#include <stdlib.h>

TConvertError::TConvertError(const std::string& text)
    : TOrbitError("'" + text + "' is not a valid floating point value")
{
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, so that the conversion reads "." whatever the process
// locale is. Created once and never freed.
locale_t CLocale()
{
    static const locale_t locale = [] {
        const locale_t created = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (created == static_cast<locale_t>(0))
            throw std::bad_alloc();
        return created;
    }();
    return locale;
}

// Checks `text` against the accepted syntax and, if it matches, writes to
// `canonical` the same number as plain ASCII for strtold_l:
// [-]digits.digits e[-]digits, each digit run non-empty.
bool Canonicalize(const std::string& text, const std::string& separator, std::string& canonical)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    canonical.clear();
    canonical.reserve(n + 8);

    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            canonical += '-';
        ++i;
    }

    const std::size_t intBegin = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    const std::size_t intEnd = i;

    bool hasSeparator = false;
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (!separator.empty() && text.compare(i, separator.size(), separator) == 0) {
        hasSeparator = true;
        i += separator.size();
        fracBegin = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        fracEnd = i;
    }

    // A digit or the separator must follow the sign.
    if (intBegin == intEnd && !hasSeparator)
        return false;

    bool expNegative = false;
    std::size_t expBegin = i;
    std::size_t expEnd = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        expBegin = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        expEnd = i;
        if (expBegin == expEnd)
            return false;
    }

    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;

    // The exponent digits go through as they are: strtold_l saturates a
    // huge exponent itself, so no integer of ours can overflow.
    if (intBegin == intEnd)
        canonical += '0';
    else
        canonical.append(text, intBegin, intEnd - intBegin);
    canonical += '.';
    if (fracBegin == fracEnd)
        canonical += '0';
    else
        canonical.append(text, fracBegin, fracEnd - fracBegin);
    canonical += 'e';
    if (expNegative)
        canonical += '-';
    if (expBegin == expEnd)
        canonical += '0';
    else
        canonical.append(text, expBegin, expEnd - expBegin);
    return true;
}

} // namespace

long double TextToExtended(const std::string& text, const std::string& decimalSeparator)
{
    std::string canonical;
    if (!Canonicalize(text, decimalSeparator, canonical))
        throw TConvertError(text);

    const locale_t cLocale = CLocale();
    const int savedErrno = errno;
    long double value;
    int error;
    char* end;
    {
        fpfault::TFpuSession fpu; // rounds to nearest in any caller's mode; its flags stay inside
        errno = 0;
        value = strtold_l(canonical.c_str(), &end, cLocale);
        error = errno;
    }
    errno = savedErrno;

    // ERANGE also reports underflow; only an infinite result is refused.
    if (end != canonical.c_str() + canonical.size() || (error == ERANGE && std::isinf(value)))
        throw TConvertError(text);
    return value;
}

double TextToDouble(const std::string& text, const std::string& decimalSeparator)
{
    const long double extended = TextToExtended(text, decimalSeparator);
    double value;
    {
        fpfault::TFpuSession fpu; // rounds to nearest in any caller's mode; its flags stay inside
        // GCC ignores FENV_ACCESS: the two empty asm statements keep the
        // rounding store between the switch of environment and its restore.
        long double input = extended;
        asm volatile("" : "+m"(input) : : "memory");
        value = static_cast<double>(input);
        asm volatile("" : "+m"(value) : : "memory");
    }
    if (std::isfinite(extended) && std::isinf(value))
        throw TFloatFault("Floating point overflow");
    return value;
}
