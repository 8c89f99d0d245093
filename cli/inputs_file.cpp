/*
 * Turns a CSV of runs into a list of orbit inputs, and a text of run numbers into index ranges.
 * ReadInputsFile takes in the whole file, hashes its bytes and then goes line by line:
 * CsvLineFields splits, Trimmed cleans, the first line that is not blank goes to HeaderColumns,
 * and each later one starts as a copy of `base` that SetColumn overwrites column by column.
 * ParseRunNumbers stands apart from that path. Both refuse bad input by throwing TUsageError, so a
 * caller does not get a partly read list.
 */
#include "cli/inputs_file.h"

#include "study/crc32.h"
#include "cli/options.h"
#include "study/printable_text.h"
#include "text/mode_name.h"
#include "text/system_reason.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const std::string kOption = Quoted("--inputs");

// The fields of one CSV line; a quoted field may hold commas and doubled quotes.
std::vector<std::string> CsvLineFields(const std::string& line, bool& wellFormed)
{
    // Starts with one field, so even an empty line gives one empty field. `a,"b,""c"` gives `a`
    // and `b,"c`. A quote may also open inside a field: `ab"c,d"e` is the single field `abc,de`.
    std::vector<std::string> fields(1);
    wellFormed = true;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                fields.back() += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // The caller has already split the file at line ends, so a quoted field cannot run on into the
    // next line; it is reported as unclosed.
    wellFormed = !quoted;
    return fields;
}

// The input columns a file may have.
enum class TColumn { Eccentricity, Step, Angle, Dv, Drift, Mode };

struct TNamedColumn {
    const char* Name;
    TColumn Column;
    std::string TInputOptions::*Option; // the option that sets the same input
};

// In the order of TColumn.
const TNamedColumn kColumns[] = {
    {"e", TColumn::Eccentricity, &TInputOptions::Eccentricity},
    {"dt", TColumn::Step, &TInputOptions::Step},
    {"phi0", TColumn::Angle, &TInputOptions::Angle},
    {"dv", TColumn::Dv, &TInputOptions::Dv},
    {"drift", TColumn::Drift, &TInputOptions::Drift},
    {"mode", TColumn::Mode, &TInputOptions::Mode},
};

// Used in refusals only; has to be kept in step with kColumns by hand.
const std::string kColumnList = "e, dt, phi0, dv, drift, mode";

// `text` without the spaces and tabs around it.
std::string Trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// ASCII letters in lower case; other bytes as they are.
std::string LowerCase(std::string text)
{
    // Written out for ASCII so that the result does not depend on the locale and UTF-8 bytes pass
    // through unchanged.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whether `field` reads as a run's value rather than a column's name: a
// number, or a drift or mode word.
bool LooksLikeValue(const std::string& field)
{
    // The answer only picks the wording of a refusal, so one leading character is enough to call a
    // field a number. `mode` just gives ParseModeName somewhere to write.
    TPlotMode mode;
    if (field.empty())
        return false;
    const char c = field[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || field == "on" || field == "off" ||
           field == "True" || field == "False" || ParseModeName(field, mode);
}

// The columns of a header line; refuses a header with none of the known
// ones, saying why where it can tell: another separator, or a run's values.
std::vector<std::pair<std::size_t, TColumn>> HeaderColumns(const std::vector<std::string>& fields,
                                                           const std::string& line, const std::string& where,
                                                           const TInputOptions& given)
{
    std::vector<std::pair<std::size_t, TColumn>> columns; // field place and column
    for (std::size_t place = 0; place < fields.size(); ++place) {
        for (const TNamedColumn& named : kColumns) {
            if (LowerCase(fields[place]) != named.Name)
                continue;
            // Compares columns, not texts, so `E` and `e` in one header are a repeat.
            for (const auto& earlier : columns) {
                if (earlier.second == named.Column)
                    throw TUsageError(kOption + ": столбец " + named.Name + " задан дважды");
            }
            // A non-empty name is the mark that the option was given, and the text the refusal
            // shows.
            if (!(given.*named.Option).empty())
                throw TUsageError(kOption + ": столбец " + named.Name + " задан и через " + given.*named.Option);
            columns.emplace_back(place, named.Column);
        }
    }
    // One known column is enough. Fields with other names get no entry in `columns`, so their
    // values are never looked at.
    if (!columns.empty())
        return columns;
    const std::string shown = Quoted(ShownValue(PrintableText(line)));
    // `e;dt;phi0` arrives here as one field that matches no name.
    if (line.find(';') != std::string::npos && line.find(',') == std::string::npos)
        throw TUsageError(kOption + ", " + where + ": " + shown + " — столбцы разделяются запятой, не ';'");
    // A file that starts straight with a run, such as `0.005,2,1.57`, ends here.
    if (std::all_of(fields.begin(), fields.end(), LooksLikeValue))
        throw TUsageError(kOption + ", " + where + ": " + shown +
                          " — не заголовок: первая строка называет столбцы (" + kColumnList + ")");
    throw TUsageError(kOption + ", " + where + ": " + shown + " — нет ни одного из столбцов " + kColumnList);
}

void SetColumn(TOrbitInputs& inputs, TColumn column, const std::string& text, const std::string& where)
{
    // Left without quotes because OptionNumber's refusal adds its own; the other refusals below
    // quote it themselves.
    const std::string option = "--inputs, " + where;
    switch (column) {
    case TColumn::Eccentricity:
        inputs.Eccentricity = OptionNumber(option.c_str(), text);
        break;
    case TColumn::Step:
        inputs.Step = OptionNumber(option.c_str(), text);
        break;
    case TColumn::Angle:
        inputs.StartAngle = OptionNumber(option.c_str(), text);
        break;
    case TColumn::Dv:
        inputs.VelocityIncrement = OptionNumber(option.c_str(), text);
        break;
    case TColumn::Drift:
        // Values are compared exactly, unlike column names: `True` is taken, `TRUE` is refused.
        if (text == "on" || text == "True")
            inputs.DriftOn = true;
        else if (text == "off" || text == "False")
            inputs.DriftOn = false;
        else
            throw TUsageError(Quoted(option) + ": " + Quoted(ShownValue(text)) + " — ожидается on или off");
        break;
    case TColumn::Mode:
        if (!ParseModeName(text, inputs.Mode))
            throw TUsageError(Quoted(option) + ": " + Quoted(ShownValue(text)) +
                              " — ожидается half-sum, axis-minus-radius или axis-minus-half-sum");
        break;
    }
}

bool ReadNumber(const std::string& text, std::size_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so `12x` fails; a sign, a space or a number too large for
    // size_t fails as well.
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

TInputsFile ReadInputsFile(const std::string& path, const TOrbitInputs& base, const TInputOptions& given)
{
    // Binary keeps the bytes as they are on disk, so the hash and the count describe the file
    // itself.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TUsageError(kOption + ": не удалось прочитать " + Quoted(PrintableText(path)) + ": " +
                          SystemReason(errno));
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw TUsageError(kOption + ": не удалось прочитать " + Quoted(PrintableText(path)));
    TInputsFile result;
    char hash[64];
    // At most 6 + 8 + 7 + 20 = 41 characters with a 64-bit size, so the buffer does not cut the
    // text short.
    std::snprintf(hash, sizeof hash, "crc32 %08x bytes %zu", static_cast<unsigned>(Crc32(bytes.data(), bytes.size())),
                  bytes.size());
    result.Hash = hash;

    // A spreadsheet's "CSV UTF-8" starts with a byte order mark.
    const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // Left in, the mark would stick to the first column's name and `e` would not be recognised.
    // The hash above still covers it.
    std::istringstream lines(bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0
                                 ? bytes.substr(kByteOrderMark.size())
                                 : bytes);
    std::string line;
    std::size_t lineNumber = 0;
    std::vector<std::pair<std::size_t, TColumn>> columns; // field place and column
    std::size_t fieldCount = 0;
    bool header = true;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so refusals give the line number an editor
        // shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = "строка " + std::to_string(lineNumber);
        bool wellFormed = true;
        std::vector<std::string> fields = CsvLineFields(line, wellFormed);
        if (!wellFormed)
            throw TUsageError(kOption + ", " + where + ": кавычка не закрыта");
        // Runs after the quotes are gone, so spaces inside a quoted field's ends are dropped too.
        for (std::string& field : fields)
            field = Trimmed(field);
        if (header) {
            header = false;
            fieldCount = fields.size();
            columns = HeaderColumns(fields, line, where, given);
            continue;
        }
        // This also keeps every place in `columns` within `fields` below.
        if (fields.size() != fieldCount)
            throw TUsageError(kOption + ", " + where + ": полей " + std::to_string(fields.size()) + ", а в заголовке " +
                              std::to_string(fieldCount));
        // A fresh copy for each line, so nothing carries over from the run before.
        TOrbitInputs inputs = base;
        // The enum value is used as an index into kColumns, which is why that table has to keep
        // the enum's order.
        for (const auto& column : columns)
            SetColumn(inputs, column.second, fields[column.first], where + ", " + kColumns[static_cast<int>(column.second)].Name);
        result.Runs.push_back(inputs);
    }
    // Still true only if no line had any content; a header without runs is the separate case
    // below.
    if (header)
        throw TUsageError(kOption + ": " + Quoted(PrintableText(path)) + " пуст — нет строки заголовка");
    if (result.Runs.empty())
        throw TUsageError(kOption + ": в " + Quoted(PrintableText(path)) + " нет ни одного прогона");
    return result;
}

TChosenRuns ParseRunNumbers(const std::string& text, std::size_t total)
{
    const std::string form = Quoted("--runs") + ": " + Quoted(text) + " — ожидаются номера прогонов, например 4,8,15-20";
    std::vector<TIndexRange> ranges;
    std::size_t begin = 0;
    for (;;) {
        // At the last item find gives npos, which becomes the text's length and later ends the
        // loop. A trailing comma leaves an empty item, which is refused.
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        const std::size_t dash = item.find('-');
        std::size_t from = 0;
        std::size_t to = 0;
        // A single number is read into both ends, so `8` is handled as `8-8`.
        const bool read = dash == std::string::npos
                              ? ReadNumber(item, from) && ReadNumber(item, to)
                              : ReadNumber(item.substr(0, dash), from) && ReadNumber(item.substr(dash + 1), to);
        // Refusing 0 here also keeps `from - 1` below from wrapping around.
        if (!read || from < 1 || from > to)
            throw TUsageError(form);
        if (to > total)
            throw TUsageError(Quoted("--runs") + ": прогона " + std::to_string(to) + " нет — прогонов всего " +
                              std::to_string(total));
        // From numbers counted from 1 with both ends included to indices from 0 with the end left
        // out: `15-20` becomes {14, 20}.
        ranges.push_back(TIndexRange{from - 1, to});
        if (comma == text.size())
            break;
        begin = comma + 1;
    }
    // The ranges go on in the order typed; they may overlap or run backwards from one to the next.
    return ChooseRuns(std::move(ranges));
}
