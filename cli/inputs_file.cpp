#include "cli/inputs_file.h"

#include "cli/crc32.h"
#include "cli/options.h"
#include "cli/printable_text.h"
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
    wellFormed = !quoted;
    return fields;
}

// The input columns a file may have.
enum class TColumn { Eccentricity, Step, Angle, Dv, Drift, Mode };

struct TNamedColumn {
    const char* Name;
    TColumn Column;
};

const TNamedColumn kColumns[] = {
    {"e", TColumn::Eccentricity}, {"dt", TColumn::Step},     {"phi0", TColumn::Angle},
    {"dv", TColumn::Dv},          {"drift", TColumn::Drift}, {"mode", TColumn::Mode},
};

void SetColumn(TOrbitInputs& inputs, TColumn column, const std::string& text, const std::string& where)
{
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
        if (text == "on" || text == "True")
            inputs.DriftOn = true;
        else if (text == "off" || text == "False")
            inputs.DriftOn = false;
        else
            throw TUsageError(Quoted(option) + ": " + Quoted(text) + " — ожидается on или off");
        break;
    case TColumn::Mode:
        if (!ParseModeName(text, inputs.Mode))
            throw TUsageError(Quoted(option) + ": " + Quoted(text) +
                              " — ожидается half-sum, axis-minus-radius или axis-minus-half-sum");
        break;
    }
}

bool ReadNumber(const std::string& text, std::size_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

TInputsFile ReadInputsFile(const std::string& path, const TOrbitInputs& base)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TUsageError(kOption + ": не удалось прочитать " + Quoted(PrintableText(path)) + ": " +
                          SystemReason(errno));
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw TUsageError(kOption + ": не удалось прочитать " + Quoted(PrintableText(path)));
    TInputsFile result;
    char hash[64];
    std::snprintf(hash, sizeof hash, "crc32 %08x bytes %zu", static_cast<unsigned>(Crc32(bytes.data(), bytes.size())),
                  bytes.size());
    result.Hash = hash;

    std::istringstream lines(bytes);
    std::string line;
    std::size_t lineNumber = 0;
    std::vector<std::pair<std::size_t, TColumn>> columns; // field place and column
    std::size_t fieldCount = 0;
    bool header = true;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = "строка " + std::to_string(lineNumber);
        bool wellFormed = true;
        const std::vector<std::string> fields = CsvLineFields(line, wellFormed);
        if (!wellFormed)
            throw TUsageError(kOption + ", " + where + ": кавычка не закрыта");
        if (header) {
            header = false;
            fieldCount = fields.size();
            for (std::size_t place = 0; place < fields.size(); ++place) {
                for (const TNamedColumn& named : kColumns) {
                    if (fields[place] != named.Name)
                        continue;
                    for (const auto& earlier : columns) {
                        if (earlier.second == named.Column)
                            throw TUsageError(kOption + ": столбец " + named.Name + " задан дважды");
                    }
                    columns.emplace_back(place, named.Column);
                }
            }
            continue;
        }
        if (fields.size() != fieldCount)
            throw TUsageError(kOption + ", " + where + ": полей " + std::to_string(fields.size()) + ", а в заголовке " +
                              std::to_string(fieldCount));
        TOrbitInputs inputs = base;
        for (const auto& column : columns)
            SetColumn(inputs, column.second, fields[column.first], where + ", " + kColumns[static_cast<int>(column.second)].Name);
        result.Runs.push_back(inputs);
    }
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
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        const std::size_t dash = item.find('-');
        std::size_t from = 0;
        std::size_t to = 0;
        const bool read = dash == std::string::npos
                              ? ReadNumber(item, from) && ReadNumber(item, to)
                              : ReadNumber(item.substr(0, dash), from) && ReadNumber(item.substr(dash + 1), to);
        if (!read || from < 1 || from > to)
            throw TUsageError(form);
        if (to > total)
            throw TUsageError(Quoted("--runs") + ": прогона " + std::to_string(to) + " нет — прогонов всего " +
                              std::to_string(total));
        ranges.push_back(TIndexRange{from - 1, to});
        if (comma == text.size())
            break;
        begin = comma + 1;
    }
    return ChooseRuns(std::move(ranges));
}
