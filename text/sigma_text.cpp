/*
 * Turns a list such as "e=1e-4,dv=1" into an array of sigmas indexed by input. The text is cut at
 * commas, each item is cut at its first "=", the name is looked up in a table of aliases and the
 * value converted with "." as the decimal point. The first fault ends the reading with an
 * exception whose message starts with the quoted option, so a caller gets either a complete result
 * or none.
 */
#include "text/sigma_text.h"

#include "text/number_text.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct TInputName {
    const char* Name;
    TSensitivityInput Input;
};

// The names of `--sweep` are accepted beside the CSV's.
constexpr TInputName kNames[] = {
    {"e", siEccentricity},  {"eccentricity", siEccentricity}, {"phi0", siStartAngle},
    {"angle", siStartAngle}, {"dv", siVelocityIncrement},     {"drift", siDrift},
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool InputNamed(const std::string& name, TSensitivityInput& input)
{
    // The match is exact, case included, and `input` stays as it was when nothing matches.
    for (const TInputName& known : kNames) {
        if (name == known.Name) {
            input = known.Input;
            return true;
        }
    }
    return false;
}

// "inf", "-Infinity", "nan" and the like: no number to the field
// conversion, but a fault of their own here.
bool NamesNonFinite(const std::string& text)
{
    std::string word;
    for (char c : text) {
        // Signs and spaces are dropped wherever they stand, so "-Infinity" becomes "infinity" and
        // matches.
        if (c != ' ' && c != '+' && c != '-')
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word == "inf" || word == "infinity" || word == "nan";
}

std::vector<std::string> Items(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t begin = 0;
    // Empty pieces are kept: "e=1," gives "e=1" and "", and the reader then refuses "" for its
    // missing "=".
    for (std::size_t comma; (comma = text.find(',', begin)) != std::string::npos; begin = comma + 1)
        items.push_back(text.substr(begin, comma - begin));
    items.push_back(text.substr(begin));
    return items;
}

} // namespace

const char* SigmaInputName(TSensitivityInput input)
{
    constexpr const char* kColumnNames[kSensitivityInputs] = {"e", "phi0", "dv", "drift"};
    // The enumerator is the index, so the names must stand in the order of the enumerators'
    // values.
    return kColumnNames[input];
}

TInputSigmas ReadInputSigmas(const std::string& text, const std::string& option)
{
    const std::string prefix = Quoted(option) + ": ";
    if (text.empty())
        throw TSigmaTextError(prefix + "пустой список — ожидается ИМЯ=СИГМА[,ИМЯ=СИГМА...]");
    TInputSigmas sigmas;
    for (const std::string& item : Items(text)) {
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            throw TSigmaTextError(prefix + Quoted(item) + " — ожидается ИМЯ=СИГМА");
        const std::string name = item.substr(0, equals);
        const std::string value = item.substr(equals + 1);
        TSensitivityInput input = siEccentricity;
        if (!InputNamed(name, input))
            throw TSigmaTextError(prefix + "неизвестный вход " + Quoted(name) + " (e, phi0, dv или drift)");
        // Checked by input, not by spelling: "e=1,eccentricity=2" is refused as a second "e".
        if (sigmas.Given[input])
            throw TSigmaTextError(prefix + "вход " + Quoted(SigmaInputName(input)) + " задан дважды");
        if (value.empty())
            throw TSigmaTextError(prefix + "не задана сигма входа " + Quoted(name));
        const std::string named = prefix + "сигма входа " + Quoted(name) + " " + Quoted(value);
        if (NamesNonFinite(value))
            throw TSigmaTextError(named + " — не конечное число");
        long double sigma = 0.0L;
        try {
            sigma = TextToExtended(value, ".");
        } catch (const TConvertError&) {
            throw TSigmaTextError(named + " — не число");
        }
        if (sigma < 0.0L)
            throw TSigmaTextError(named + " отрицательна");
        // Where long double reaches further than double, 1e400 converts above but becomes infinite
        // here.
        if (!std::isfinite(static_cast<double>(sigma)))
            throw TSigmaTextError(named + " — вне диапазона чисел double");
        sigmas.Of[input] = static_cast<double>(sigma);
        sigmas.Given[input] = true;
    }
    return sigmas;
}
