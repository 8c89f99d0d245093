/*
 * Turns the command line into a study description, or into a request for the help or the version.
 * ParserArguments first prepares argv, CLI11 then only collects raw texts and flags into
 * TGivenOptions, and Read converts them and checks which options go together. Values stay unread
 * until then so that refusals come in this program's own words, as TUsageError. The order inside
 * Read matters: later steps test fields of the description that earlier ones filled. The number
 * and sweep readers are also offered to other callers, and the CSV reader takes its cells through
 * OptionNumber.
 */
#include "cli/options.h"

#include "cli/inputs_file.h"
#include "study/printable_text.h"
#include "jobs/run_pool.h"
#include "jobs/seeded_draws.h"
#include "orbit/errors.h"
#include "text/mode_name.h"
#include "text/number_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

namespace {

// The window's default texts, read as the window reads them.
constexpr const char* kDefaultEccentricity = "0.005";
// The help texts in Declare spell out these defaults as well, so a change here needs one there.
constexpr const char* kDefaultStep = "2";
constexpr const char* kDefaultAngle = "1.57";
constexpr const char* kDefaultVelocityIncrement = "0.0";
constexpr unsigned kMostJobs = 1024;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// An option that takes a value. Every occurrence is kept, also one without
// a value, so that a repeat or a missing value is told in our own words.
struct TValueOption {
    // The long name has to come first: Name() takes the text up to the first comma, and
    // ParserArguments builds `--name=value` from it.
    const char* Names; // every name it goes by, the long one first: "--step,-s"
    std::vector<std::string> Values;

    // The long name, as messages give it.
    std::string Name() const
    {
        const std::string names = Names;
        // With a single name there is no comma, find gives npos and the whole text is returned, as
        // for `--dv`.
        return names.substr(0, names.find(','));
    }
};

void AddValueOption(CLI::App& app, std::vector<const TValueOption*>& declared, TValueOption& option,
                    const char* valueName, const std::string& about)
{
    // Both this pointer and CLI11's binding to `option.Values` refer to the option in place, so it
    // must not be moved or copied away between declaring and reading.
    declared.push_back(&option);
    // A range of 0 to 1 values lets a bare `--step` through the parser, and TakeAll lets a repeat
    // through; SingleValue refuses both later. Without extra arguments one occurrence cannot
    // swallow the words after its value.
    app.add_option(option.Names, option.Values, about)
        ->type_name(valueName)
        ->expected(0, 1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The one value of an option given once, or nullptr when it was not given.
const std::string* SingleValue(const TValueOption& option)
{
    // The pointer returned points into `option` and lasts only as long as its value list stays
    // unchanged.
    if (option.Values.empty())
        return nullptr;
    if (option.Values.size() > 1)
        throw TUsageError(Quoted(option.Name()) + " задан дважды");
    if (option.Values.front().empty())
        throw TUsageError(Quoted(option.Name()) + ": нет значения");
    return &option.Values.front();
}

// `text` without the spaces around it, in lower case.
std::string Trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return "";
    std::string trimmed = text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (char& c : trimmed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return trimmed;
}

// "inf", "-Infinity", "+nan": what other programs print for a value that is not finite.
bool NamesNonFinite(const std::string& text)
{
    // One sign at most is dropped: `-Infinity` becomes `infinity` and matches, `--inf` becomes
    // `-inf` and does not.
    std::string word = Trimmed(text);
    if (!word.empty() && (word[0] == '-' || word[0] == '+'))
        word.erase(0, 1);
    return word == "inf" || word == "infinity" || word == "nan";
}

// The form the conversion accepts, whatever the value: a sign, digits with
// a point, an exponent. Gives whether a digit of the mantissa is not 0.
bool NumberForm(const std::string& text, bool& nonzero)
{
    // Number uses the two results together to tell an out-of-range number from a text that is no
    // number. For `-0.05e3` the scan starts after the sign, counts three digits, sets `nonzero` at
    // the 5 and stops at the `e`.
    const std::string word = Trimmed(text);
    std::size_t at = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
    std::size_t digits = 0;
    nonzero = false;
    for (bool point = false; at < word.size(); ++at) {
        if (std::isdigit(static_cast<unsigned char>(word[at]))) {
            ++digits;
            nonzero = nonzero || word[at] != '0';
        } else if (word[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // No exponent. Texts without a digit, such as an empty one or `.`, get here too, but they
    // leave `nonzero` false, and the caller acts on the form only together with it.
    if (at == word.size())
        return true;
    if (word[at] != 'e')
        return false;
    ++at;
    if (at < word.size() && (word[at] == '-' || word[at] == '+'))
        ++at;
    const std::size_t exponent = at;
    while (at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])))
        ++at;
    // The exponent needs at least one digit and nothing after it, so `1e` and `1e5x` fail; `e5`
    // fails for want of a digit or a point before the `e`.
    return at == word.size() && at > exponent && (digits > 0 || word[0] == '.' || word.find('.') != std::string::npos);
}

// Declared ahead for the public functions that follow. The unnamed namespace opened again further
// down is the same one, so these are the functions defined there.
double Number(const std::string& optionName, const std::string& text);
TSweepAxis SweepAxis(const std::string& text);

} // namespace

// Gives callers outside the same conversion and the same refusals as the options have;
// `optionName` serves only as the label in the message, so it may also name a place in a file.
double OptionNumber(const char* optionName, const std::string& text) { return Number(optionName, text); }


TOrbitInputs DefaultInputs()
{
    // The texts go through Number rather than being written as double literals, so a default and
    // the same text typed by hand are converted by one path.
    TOrbitInputs inputs;
    inputs.Eccentricity = Number("--eccentricity", kDefaultEccentricity);
    inputs.Step = Number("--step", kDefaultStep);
    inputs.StartAngle = Number("--angle", kDefaultAngle);
    inputs.VelocityIncrement = Number("--dv", kDefaultVelocityIncrement);
    inputs.DriftOn = true;
    inputs.Mode = pmHalfSumOfApsides;
    return inputs;
}

TSweepAxis ParseSweepAxis(const std::string& text) { return SweepAxis(text); }

namespace {

// `text` read with the window's conversion, a point as decimal separator. A
// value beyond the double's range, either way, is refused as such, and so
// is one not finite.
double Number(const std::string& optionName, const std::string& text)
{
    const std::string value = Quoted(optionName) + ": " + Quoted(ShownValue(text));
    // Tested before the conversion so that these words get their own message, whatever the
    // conversion would make of them.
    if (NamesNonFinite(text))
        throw TUsageError(value + " — не конечное число");
    bool nonzero = false;
    const bool form = NumberForm(text, nonzero);
    double number = 0.0;
    try {
        // `1e999` has the form and a digit other than 0, so a refusal of it is told as too large;
        // `abc` lacks the form and is told as not a number.
        number = TextToDouble(text, ".");
    } catch (const TConvertError&) {
        // Of the texts of its form, the conversion refuses only those beyond its range.
        if (form && nonzero)
            throw TUsageError(value + " — слишком большое число");
        throw TUsageError(value + " не число");
    } catch (const TFloatFault&) {
        throw TUsageError(value + " — слишком большое число");
    }
    // `1e-400` would turn silently into 0. The digit test tells it from a zero that was meant,
    // such as `0.00`, which passes.
    if (number == 0.0 && nonzero)
        throw TUsageError(value + " — слишком маленькое число: оно округляется до нуля");
    return number;
}

// A whole decimal number of digits alone.
bool ReadCount(const std::string& text, std::size_t& value)
{
    // from_chars takes no spaces and, for an unsigned type, no sign; the end test refuses `12x`.
    // `value` may already have been written when the result is false, so it is of use only after
    // true.
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

TSweepAxis SweepAxis(const std::string& text)
{
    const std::string form = Quoted("--sweep") + ": " + Quoted(text) + " — ожидается ИМЯ=ОТ:ДО:ЧИСЛО";
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw TUsageError(form);
    std::vector<std::string> fields;
    std::size_t begin = equals + 1;
    // Collects the pieces that end in a colon; the last piece is added after the loop.
    // `angle=0:6.2832:36` gives `0`, `6.2832` and `36`, and one colon more or less fails the count
    // below.
    for (std::size_t colon; (colon = text.find(':', begin)) != std::string::npos; begin = colon + 1)
        fields.push_back(text.substr(begin, colon - begin));
    fields.push_back(text.substr(begin));
    if (fields.size() != 3)
        throw TUsageError(form);

    TSweepAxis axis;
    const std::string name = text.substr(0, equals);
    // The name is looked up before the numbers are read, so an unknown input is reported first.
    if (!ParseSweepInputName(name, axis.Input))
        throw TUsageError(Quoted("--sweep") + ": неизвестный вход " + Quoted(name) +
                          " (eccentricity, step, angle или dv)");
    // The ends are not compared with each other: a sweep may be written from high to low.
    axis.From = Number("--sweep", fields[0]);
    axis.To = Number("--sweep", fields[1]);
    // ReadCount takes digits alone, so `36.0` and `-5` are refused here along with 0.
    if (!ReadCount(fields[2], axis.Count) || axis.Count == 0)
        throw TUsageError(Quoted("--sweep") + ": число значений " + Quoted(fields[2]) +
                          " — ожидается целое не меньше 1");
    return axis;
}

void ReadPart(const std::string& text, TStudyDescription& options)
{
    const std::size_t slash = text.find('/');
    // Both numbers are written straight into `options`; on a refusal the exception abandons the
    // description anyway.
    const bool read = slash != std::string::npos && ReadCount(text.substr(0, slash), options.Part) &&
                      ReadCount(text.substr(slash + 1), options.Parts);
    // 1 ≤ K together with K ≤ N rules out N = 0 without a test of its own: `1/0` fails because 1 >
    // 0.
    if (!read || options.Part < 1 || options.Part > options.Parts)
        throw TUsageError(Quoted("--part") + ": " + Quoted(text) + " — ожидается K/N, 1 ≤ K ≤ N");
}

void ReadJobs(const std::string& text, TStudyDescription& options)
{
    std::size_t jobs = 0;
    // The upper bound also makes the cast to unsigned below lossless.
    if (!ReadCount(text, jobs) || jobs < 1 || jobs > kMostJobs)
        throw TUsageError(Quoted("--jobs") + ": " + Quoted(text) + " — ожидается целое от 1 до " +
                          std::to_string(kMostJobs));
    options.Jobs = static_cast<unsigned>(jobs);
}

// The first argument CLI11 left over, an unknown option or a stray
// argument, is refused; a "--" that ends the options is not.
void RefuseLeftOver(const std::vector<std::string>& leftOver)
{
    bool optionsEnded = false;
    for (const std::string& argument : leftOver) {
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        // A lone `-` is not taken for an option but for a stray argument. For `--foo=3` only
        // `--foo` is shown.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-')
            throw TUsageError("неизвестный параметр " + argument.substr(0, argument.find('=')));
        throw TUsageError("лишний аргумент " + Quoted(argument));
    }
}

// CLI11 throws on its own only for a flag given a value, as in --smooth=1.
[[noreturn]] void RefuseFlagValue(int argc, const char* const* argv, const std::vector<const char*>& flags)
{
    // Finds the culprit by searching the arguments again. With the `=` in the prefix,
    // `--error-check=1` is not mistaken for `--error`; rfind from position 0 only tests the start.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        for (const char* flag : flags) {
            if (argument.rfind(std::string(flag) + "=", 0) == 0)
                throw TUsageError(Quoted(flag) + " не принимает значения");
        }
    }
    // Reached when no listed flag explains the parser's refusal; it keeps the promise not to
    // return, on which ParseCommandLine's catch block relies.
    throw TUsageError("неверная командная строка");
}

// Every option as given, before its value is read.
struct TGivenOptions {
    // The one place that names the options taking a value.
    TValueOption Eccentricity{"--eccentricity,-e", {}};
    TValueOption Step{"--step,-s", {}};
    TValueOption Angle{"--angle,-a", {}};
    TValueOption Dv{"--dv", {}};
    TValueOption Drift{"--drift", {}};
    TValueOption Mode{"--mode", {}};
    // The one option that may be repeated: ReadSweeps goes through all its values instead of
    // calling SingleValue.
    TValueOption Sweep{"--sweep", {}};
    TValueOption Output{"--output,-o", {}};
    TValueOption Jobs{"--jobs,-j", {}};
    TValueOption Part{"--part", {}};
    TValueOption Inputs{"--inputs", {}};
    TValueOption Runs{"--runs", {}};
    TValueOption Sigma{"--sigma", {}};
    TValueOption MonteCarlo{"--monte-carlo", {}};
    TValueOption Seed{"--seed", {}};
    // These point at the members above, so a copy of this struct would still refer to the
    // original's options.
    std::vector<const TValueOption*> Declared; // in the order of the help
    bool Smooth = false;
    bool Summary = false;
    bool Resume = false;
    bool StepError = false;
    bool ErrorCheck = false;
    bool Reference = false;
    bool Located = false;
    bool Extrapolated = false;
    bool Sensitivity = false;
    bool Band = false;
    bool Version = false;
};

// Binds every option and flag to its place in `given`; parsing writes there later, so `given` has
// to outlive the parse. The order of the calls is the order in the help.
void Declare(CLI::App& app, TGivenOptions& given)
{
    // Unknown arguments are kept instead of thrown on, and RefuseLeftOver words the refusal.
    app.allow_extras(true);
    // Russian headings; the option names and value forms stay as typed.
    app.get_formatter()->label("Usage", "Запуск");
    app.get_formatter()->label("OPTIONS", "ПАРАМЕТРЫ");
    // The defaults apply to options added after this call, so it has to come before them.
    app.option_defaults()->group("Параметры");
    app.set_help_flag("--help,-h", "Показать эту справку");
    app.footer("Пример: серия из 36 стартовых углов от 0 до 6.2832 со сглаженной кривой, строка итогов на прогон,\n"
               "в файл angles.csv и его описание angles.datapackage.json рядом:\n"
               "  kestrova-run --sweep angle=0:6.2832:36 --smooth --summary -o angles.csv\n\n"
               "Коды выхода: 0 — все прогоны дошли до конца; 1 — сбой или отказ хотя бы одного прогона; "
               "2 — ошибка в командной строке; 3 — не удалось записать вывод; "
               "прервано сигналом (Ctrl+C, SIGTERM, SIGHUP…) — завершается тем же сигналом.");
    AddValueOption(app, given.Declared, given.Eccentricity, "NUMBER", "Эксцентриситет (по умолчанию 0.005)");
    AddValueOption(app, given.Declared, given.Step, "NUMBER", "Шаг интегрирования, с (по умолчанию 2)");
    AddValueOption(app, given.Declared, given.Angle, "NUMBER", "Стартовый угол, рад (по умолчанию 1.57)");
    AddValueOption(app, given.Declared, given.Dv, "NUMBER", "Стартовая добавка скорости, м/с (по умолчанию 0.0)");
    AddValueOption(app, given.Declared, given.Drift, "on|off", "Снос: on или off (по умолчанию on)");
    AddValueOption(app, given.Declared, given.Mode, "MODE",
                   "Что строить: half-sum, axis-minus-radius или axis-minus-half-sum (по умолчанию half-sum)");
    AddValueOption(app, given.Declared, given.Sweep, "NAME=FROM:TO:COUNT",
                   "Серия по входу eccentricity, step, angle или dv; "
                   "несколько --sweep дают сетку, последний меняется быстрее всех");
    AddValueOption(app, given.Declared, given.Inputs, "FILE.csv",
                   "Входы прогонов из CSV со столбцами e, dt, phi0, dv, drift, mode (любыми из них; "
                   "остальные — из параметров, прочие столбцы не читаются); не вместе с --sweep");
    AddValueOption(app, given.Declared, given.Runs, "LIST",
                   "Только прогоны с этими номерами серии или файла --inputs, например 4,8,15-20; "
                   "номера в выводе сохраняются");
    // Without the override ban CLI11 would accept `--smooth=false`. Each flag declared this way
    // also belongs in the list handed to RefuseFlagValue.
    app.add_flag("--smooth", given.Smooth, "Добавить сглаженную кривую (эволюция полуоси)")->disable_flag_override();
    app.add_flag("--error", given.StepError,
                 "Добавить оценку ошибки шага (прогон с половинным шагом): кривые error, smoothed_error")
        ->disable_flag_override();
    app.add_flag("--error-check", given.ErrorCheck,
                 "С --error ещё прогон с четвертью шага: проверка оценки, столбцы error_check_ratio, "
                 "smoothed_error_check_ratio (около 2 в области первого порядка)")
        ->disable_flag_override();
    app.add_flag("--reference", given.Reference,
                 "Добавить опорное решение физической задачи: кривые reference, reference_smoothed")
        ->disable_flag_override();
    app.add_flag("--located", given.Located,
                 "Добавить полусуммы апсид, найденных между шагами: кривые located, smoothed_located")
        ->disable_flag_override();
    app.add_flag("--extrapolated", given.Extrapolated,
                 "С --error ещё уточнённая кривая, оценка предела при шаге → 0 (не физики): кривые extrapolated, "
                 "smoothed_extrapolated, столбцы extrapolated_change_m, extrapolated_slope_m_per_day")
        ->disable_flag_override();
    app.add_flag("--sensitivity", given.Sensitivity,
                 "Добавить производные кривых по e, phi0, dv и силе сноса (D·∂/∂D): кривые d_e, d_phi0, d_dv, "
                 "d_drift, smoothed_d_e, …; столбцы d_e_max_m, …")
        ->disable_flag_override();
    AddValueOption(app, given.Declared, given.Sigma, "e=1e-4,phi0=0.01,dv=1",
                   "1σ входов (e или eccentricity, phi0 или angle, dv, drift — доля силы сноса): линейная полоса "
                   "sigma_low, sigma_high по производным, или разброс для --monte-carlo");
    AddValueOption(app, given.Declared, given.MonteCarlo, "N",
                   "N прогонов со входами, разыгранными вокруг заданных по --sigma (нужен --seed): "
                   "строка итогов на прогон");
    AddValueOption(app, given.Declared, given.Seed, "S",
                   "Зерно розыгрыша --monte-carlo, целое от 0 до 18446744073709551615: "
                   "то же зерно — те же входы при любых -j, --part, --resume");
    app.add_flag("--band", given.Band,
                 "С --monte-carlo: вместо строк итогов — процентили 2,5, 50, 97,5 по точкам "
                 "(кривые p2.5, p50, p97.5, smoothed_p2.5, …)")
        ->disable_flag_override();
    app.add_flag("--summary", given.Summary, "Одна строка итогов на прогон вместо точек")->disable_flag_override();
    AddValueOption(app, given.Declared, given.Output, "FILE", "Файл CSV (по умолчанию стандартный вывод)");
    app.add_flag("--resume", given.Resume,
                 "Хранить готовые прогоны рядом с файлом --output (FILE.resume) и продолжить с них; "
                 "без сохранённых начать заново")
        ->disable_flag_override();
    AddValueOption(app, given.Declared, given.Jobs, "N", "Число потоков (по умолчанию — доступные процессу ЦП)");
    AddValueOption(app, given.Declared, given.Part, "K/N",
                   "Только K-я из N почти равных последовательных частей серии; "
                   "прогоны нумеруются как во всей серии");
    app.add_flag("--version", given.Version, "Показать версию")->disable_flag_override();
}

// The option's one value, or `fallback` when it was not given.
std::string ValueOr(const TValueOption& option, const char* fallback)
{
    // Falls back only when the option is absent; given twice or without a value, it is still
    // refused by SingleValue.
    const std::string* value = SingleValue(option);
    return value ? *value : fallback;
}

void ReadInputs(const TGivenOptions& given, TOrbitInputs& inputs)
{
    // In the order the window reads its fields.
    inputs.Eccentricity = Number(given.Eccentricity.Name(), ValueOr(given.Eccentricity, kDefaultEccentricity));
    // Each value is checked as it is read, so with several bad ones the first in this order is
    // reported.
    inputs.Step = Number(given.Step.Name(), ValueOr(given.Step, kDefaultStep));
    inputs.StartAngle = Number(given.Angle.Name(), ValueOr(given.Angle, kDefaultAngle));
    inputs.VelocityIncrement = Number(given.Dv.Name(), ValueOr(given.Dv, kDefaultVelocityIncrement));

    // Only these two words are taken here; the True and False of a CSV column are not.
    const std::string drift = ValueOr(given.Drift, "on");
    if (drift != "on" && drift != "off")
        throw TUsageError(Quoted("--drift") + ": " + Quoted(drift) + " — ожидается on или off");
    inputs.DriftOn = drift == "on";

    const std::string mode = ValueOr(given.Mode, "half-sum");
    if (!ParseModeName(mode, inputs.Mode))
        throw TUsageError(Quoted("--mode") + ": " + Quoted(mode) +
                          " — ожидается half-sum, axis-minus-radius или axis-minus-half-sum");
}

void ReadSweeps(const TGivenOptions& given, TSweep& sweep)
{
    // The option each sweep input stands for.
    const std::pair<TSweepInput, const TValueOption*> fixedInputs[] = {
        {TSweepInput::Eccentricity, &given.Eccentricity},
        {TSweepInput::Step, &given.Step},
        {TSweepInput::Angle, &given.Angle},
        {TSweepInput::VelocityIncrement, &given.Dv},
    };
    // The axes are kept in the order typed, which matters for the grid because the last one
    // changes fastest.
    for (const std::string& text : given.Sweep.Values) {
        if (text.empty())
            throw TUsageError(Quoted("--sweep") + ": нет значения");
        const TSweepAxis axis = SweepAxis(text);
        const std::string input = SweepInputName(axis.Input);
        // Compares the parsed input rather than the text, and the message names it through
        // SweepInputName.
        for (const TSweepAxis& earlier : sweep.Axes) {
            if (earlier.Input == axis.Input)
                throw TUsageError(Quoted("--sweep") + ": вход " + input + " задан дважды");
        }
        // An input fixed by its own option and also swept would have two sources, so the pair is
        // refused rather than ranked.
        for (const auto& fixed : fixedInputs) {
            if (fixed.first == axis.Input && !fixed.second->Values.empty())
                throw TUsageError(Quoted("--sweep") + ": вход " + input + " задан и через " + fixed.second->Name());
        }
        sweep.Axes.push_back(axis);
    }
    // The count depends on all axes together, 100 values by 36 being 3600 runs, so it can be
    // tested only after the last one is in.
    if (!SweepRunCount(sweep))
        throw TUsageError(Quoted("--sweep") + ": слишком много прогонов");
}

// The options given that set an input a column of --inputs may set too.
TInputOptions InputOptionsGiven(const TGivenOptions& given)
{
    // An empty string means not given, which is how the header check in ReadInputsFile reads it.
    const auto nameIfGiven = [](const TValueOption& option) {
        return option.Values.empty() ? std::string() : std::string(option.Name());
    };
    // The initialisers follow the member order of TInputOptions. All six are strings, so a swap
    // would still compile and blame the wrong option.
    return TInputOptions{nameIfGiven(given.Eccentricity), nameIfGiven(given.Step), nameIfGiven(given.Angle),
                         nameIfGiven(given.Dv),           nameIfGiven(given.Drift), nameIfGiven(given.Mode)};
}

// A seed: a whole number that fits in 64 bits, written in decimal digits only.
std::uint64_t ReadSeed(const std::string& text)
{
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, seed);
    // 18446744073709551615 is the largest 64-bit value; one more makes from_chars report out of
    // range, and the seed is refused instead of wrapping.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || read.ec != std::errc() || read.ptr != end)
        throw TUsageError(Quoted("--seed") + ": " + Quoted(PrintableText(text)) +
                          " — ожидается целое от 0 до 18446744073709551615");
    return seed;
}

// --sensitivity, --sigma and the Monte Carlo's --monte-carlo, --seed and --band.
void ReadDraws(const TGivenOptions& given, TStudyDescription& options)
{
    // Runs last in Read, because the checks below look at Swept, Chosen, StepError, Reference,
    // Parts, Resume and Summary as already settled.
    options.Sensitivity = given.Sensitivity;
    // Read whether or not a Monte Carlo is asked for, as the sigmas alone are a valid request.
    if (const std::string* sigma = SingleValue(given.Sigma)) {
        try {
            options.Sigmas = ReadInputSigmas(*sigma, "--sigma");
        } catch (const TSigmaTextError& refusal) {
            // Changed into the type that main turns into the usage exit status.
            throw TUsageError(refusal.what());
        }
    }
    options.Band = given.Band;
    const std::string* seed = SingleValue(given.Seed);
    const std::string* runs = SingleValue(given.MonteCarlo);
    // Without a number of runs, a seed or a band has nothing to act on and is refused rather than
    // ignored.
    if (!runs) {
        if (seed)
            throw TUsageError(Quoted("--seed") + " — только с --monte-carlo N");
        if (options.Band)
            throw TUsageError(Quoted("--band") + " — только с --monte-carlo N");
        return;
    }
    std::size_t count = 0;
    const char* end = runs->data() + runs->size();
    const auto read = std::from_chars(runs->data(), end, count);
    // A count of 0 is refused with the malformed ones, so MonteCarlo is at least 1 once set.
    if (runs->empty() || !std::isdigit(static_cast<unsigned char>((*runs)[0])) || read.ec != std::errc() ||
        read.ptr != end || count == 0)
        throw TUsageError(Quoted("--monte-carlo") + ": " + Quoted(PrintableText(*runs)) +
                          " — ожидается целое число прогонов от 1");
    if (!options.Sigmas)
        throw TUsageError(Quoted("--monte-carlo") + " — нужен --sigma: разброс входов");
    if (!seed)
        throw TUsageError(Quoted("--monte-carlo") + " — нужен --seed S: зерно розыгрыша");
    if (options.Swept || options.Chosen)
        throw TUsageError(Quoted("--monte-carlo") + " — не вместе с --sweep, --inputs и --runs");
    // StepError also stands for --error-check and --extrapolated here, since Read sets it for them
    // too.
    if (options.Sensitivity || options.StepError || options.Reference)
        throw TUsageError(Quoted("--monte-carlo") + " — не вместе с --sensitivity, --error и --reference");
    // A part of the runs, or runs resumed piecemeal, would not go with percentiles taken over the
    // whole set.
    if (options.Band && (options.Parts > 1 || options.Resume))
        throw TUsageError(Quoted("--band") + " — не вместе с --part и --resume: процентили берутся по всем прогонам");
    // Must come before Summary is overwritten at the end: up to there it still tells whether the
    // user typed --summary.
    if (options.Band && options.Summary)
        throw TUsageError(Quoted("--band") + " — не вместе с --summary: пишутся процентили по точкам");
    options.MonteCarlo = count;
    // Converted only after the conflicts are ruled out, so a malformed seed is reported after
    // them.
    options.Seed = ReadSeed(*seed);
    // Each run of a Monte Carlo is told by its summary row, unless the band is asked for.
    options.Summary = !options.Band;
}

TStudyDescription Read(const TGivenOptions& given)
{
    TStudyDescription options;
    // The base inputs come first: sweeps vary them, and a CSV takes from them whatever it has no
    // column for.
    ReadInputs(given, options.Sweep.Base);
    ReadSweeps(given, options.Sweep);
    if (const std::string* inputs = SingleValue(given.Inputs)) {
        if (!options.Sweep.Axes.empty())
            throw TUsageError(Quoted("--inputs") + " — не вместе с --sweep");
        TInputsFile file = ReadInputsFile(*inputs, options.Sweep.Base, InputOptionsGiven(given));
        options.Listed = std::move(file.Runs);
        options.ListedHash = std::move(file.Hash);
    }
    // A list from a file counts as a series even if it holds a single run.
    options.Swept = !options.Sweep.Axes.empty() || options.Listed;
    // The numbers are checked against the full list, so the sweep axes or the file's runs must
    // already be in `options`.
    if (const std::string* runs = SingleValue(given.Runs))
        options.Chosen = ParseRunNumbers(*runs, *RunListTotal(StudyRunList(options)));
    options.Smooth = given.Smooth;
    options.Summary = given.Summary;
    options.ErrorCheck = given.ErrorCheck;
    options.Located = given.Located;
    options.Extrapolated = given.Extrapolated;
    // --error-check and --extrapolated build on the step error, so either one switches it on even
    // without --error.
    options.StepError = given.StepError || given.ErrorCheck || given.Extrapolated;
    options.Reference = given.Reference;
    if (options.Smooth && options.Sweep.Base.Mode != pmHalfSumOfApsides)
        throw TUsageError(Quoted("--smooth") + " — только с --mode half-sum");
    // The base mode alone does not settle this, since a mode column can give each run its own. The
    // first run that differs is named, counted from 1: index 3 is shown as run 4.
    if (options.Smooth && options.Listed) {
        const auto& runs = *options.Listed;
        const auto other = std::find_if(runs.begin(), runs.end(),
                                        [](const TOrbitInputs& run) { return run.Mode != pmHalfSumOfApsides; });
        if (other != runs.end())
            throw TUsageError(Quoted("--smooth") + " — только с mode half-sum, а у прогона " +
                              std::to_string(other - runs.begin() + 1) + " в " + Quoted("--inputs") + " mode " +
                              ModeName(other->Mode));
    }
    // Located apsides exist only where the mode samples apsides.
    const bool radiusMode = options.Sweep.Base.Mode == pmAxisMinusRadius;
    if (options.Located && radiusMode)
        throw TUsageError(Quoted("--located") + " — только с --mode half-sum или axis-minus-half-sum");
    if (options.Extrapolated && radiusMode)
        throw TUsageError(Quoted("--extrapolated") + " — только с --mode half-sum или axis-minus-half-sum");
    if (const std::string* part = SingleValue(given.Part))
        ReadPart(*part, options);
    // Set first and then replaced if --jobs was given.
    options.Jobs = DefaultWorkerCount();
    if (const std::string* jobs = SingleValue(given.Jobs))
        ReadJobs(*jobs, options);
    const std::string output = ValueOr(given.Output, "-");
    // An empty Output stands for standard output, so `-o -` and no -o at all come to the same;
    // --resume below needs a real file name to keep its data beside.
    options.Output = output == "-" ? "" : output;
    options.Resume = given.Resume;
    if (options.Resume && options.Output.empty())
        throw TUsageError(Quoted("--resume") + " — только с --output FILE");
    ReadDraws(given, options);
    return options;
}

// The long name of the option that takes a value named `argument`, or "".
std::string LongValueOptionName(const TGivenOptions& given, const std::string& argument)
{
    for (const TValueOption* option : given.Declared) {
        // The added comma closes the last name as well, so `--step,-s,` yields `--step` and `-s`
        // in one loop. Only a whole name matches: `--step=5` gives "" and goes to the parser as
        // typed.
        const std::string names = std::string(option->Names) + ",";
        for (std::size_t begin = 0, comma; (comma = names.find(',', begin)) != std::string::npos; begin = comma + 1) {
            if (names.compare(begin, comma - begin, argument) == 0 && comma > begin)
                return option->Name();
        }
    }
    return "";
}

// "-5", "-.5", "-inf": a value, though it starts as an option does.
bool LooksNegativeNumber(const std::string& argument)
{
    // Only the start is judged, so `-5x` counts as a value too and is refused later as not a
    // number. `-e` has neither a digit nor a point after the sign and stays an option.
    return argument.size() > 1 && argument[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.' || NamesNonFinite(argument));
}

// The arguments as the parser is to see them: those before a "--" that ends
// the options, with an option's negative number after a space joined to it
// ("--dv -.5" as "--dv=-.5"); `operands` gets those after the "--".
std::vector<std::string> ParserArguments(int argc, const char* const* argv, const TGivenOptions& given,
                                         std::vector<std::string>& operands)
{
    // The parser expects the program's name in the first place, so one is supplied even when argv
    // is empty.
    std::vector<std::string> arguments{argc > 0 ? argv[0] : "kestrova-run"};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            // The `--` itself is dropped here, and what follows it is not searched for options.
            operands.assign(argv + i + 1, argv + argc);
            break;
        }
        const std::string longName = LongValueOptionName(given, argument);
        if (!longName.empty() && i + 1 < argc && LooksNegativeNumber(argv[i + 1])) {
            // `-a -1.5` becomes `--angle=-1.5`: joined, the value cannot be taken for an option of
            // its own. The increment steps past the value just used.
            arguments.push_back(longName + "=" + argv[++i]);
            continue;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CLI::App app("Расчёт эволюции орбиты без окна: один прогон или серия (--sweep), CSV на выходе.",
                 "kestrova-run");
    TGivenOptions given;
    // Has to run before ParserArguments, which looks options up in the Declared list filled here.
    Declare(app, given);
    std::vector<std::string> operands;
    const std::vector<std::string> arguments = ParserArguments(argc, argv, given, operands);
    // Holds pointers into the strings of `arguments`, which therefore must stay alive and
    // unchanged until parsing and RefuseFlagValue are done.
    std::vector<const char*> parserArgv;
    for (const std::string& argument : arguments)
        parserArgv.push_back(argument.c_str());
    const int parserArgc = static_cast<int>(parserArgv.size());
    TCommandLine line;
    try {
        app.parse(parserArgc, parserArgv.data());
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to stand first. Returning here
        // means that no option value is read when help is asked for.
        line.Action = TCliAction::ShowHelp;
        line.HelpText = app.help();
        return line;
    } catch (const CLI::ParseError&) {
        // Every flag declared with the override ban is listed, and the help flag besides; one left
        // out would get only the general message.
        RefuseFlagValue(parserArgc, parserArgv.data(),
                        {"--smooth", "--error", "--error-check", "--reference", "--located", "--extrapolated",
                         "--sensitivity", "--band", "--summary",
                         "--resume", "--version", "--help"});
    }
    // Comes before the version test, so an unknown option is refused even next to --version.
    RefuseLeftOver(app.remaining());
    // After "--" every argument is an operand, and this program takes none.
    if (!operands.empty())
        throw TUsageError("лишний аргумент " + Quoted(operands.front()));
    // Answered before Read, so `--version --step abc` prints the version and the bad step goes
    // unread.
    if (given.Version) {
        line.Action = TCliAction::ShowVersion;
        return line;
    }
    line.Options = Read(given);
    return line;
}
