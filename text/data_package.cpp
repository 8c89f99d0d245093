/*
 * Writes the JSON descriptor that goes with a CSV file, and short texts about the curves in it.
 * CsvColumns turns the CSV's header line into typed columns, ProvenanceNow gives the record of
 * program, time and host, and DataPackageJson joins both with the run constants into one document.
 * Text values go through JsonString and doubles through CsvNumber, so quoting and number format
 * are settled in one place each. The JSON is put together by hand, so each piece has to bring its
 * own commas and indentation.
 */
#include "text/data_package.h"

#include "orbit/integrator.h"
#include "text/csv_fields.h"
#include "text/mode_name.h"
#include "text/summary_columns.h"

#include <kestrova/version.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 if there is none
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    // The range allowed for the second byte. Some leads narrow it: after E0 a byte below A0 would
    // be an overlong form, after ED one above 9F a surrogate; after F0 one below 90 is overlong
    // again, and after F4 one above 8F lies beyond U+10FFFF. So ED A0 80 gives 0, while ED 9F BF
    // gives 3.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; 80 to BF are
    // continuation bytes and cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test must stand first: it stops the evaluation before byte(at + 1) can read past
    // the end of a sequence cut short.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    // Only the second byte has a special range; the third and fourth may be any continuation byte.
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF)
            return 0;
    }
    return length;
}

// A JSON string of `text`. A byte that is not part of well-formed UTF-8 (a
// file name may hold any) is written as the escape of U+DC00 plus the byte,
// as Python's "surrogateescape" reads such names, so the text stays UTF-8
// and os.fsencode() gives the name's bytes back.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t length = Utf8Length(text, at);
            if (length == 0) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\udc%02x", static_cast<unsigned>(u));
                out += escaped;
                ++at;
            } else {
                out += text.substr(at, length);
                at += length;
            }
            continue;
        }
        ++at;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A package or resource name: lower-case letters, digits, '.', '_' and '-'.
std::string DescriptorName(const std::string& fileName)
{
    // Works byte by byte, so in the C locale a two-byte character becomes two dashes: "Run 1.csv"
    // gives "run-1.csv". The cast to unsigned char is needed because isalnum and tolower are
    // undefined for negative values. The fallback name serves a path that ends in '/', whose base
    // name is empty.
    std::string name;
    for (const char c : fileName) {
        const unsigned char u = static_cast<unsigned char>(c);
        name += std::isalnum(u) || c == '.' || c == '_' || c == '-' ? static_cast<char>(std::tolower(u)) : '-';
    }
    return name.empty() ? "kestrova" : name;
}

bool EndsWithCsv(const std::string& path)
{
    if (path.size() < 4)
        return false;
    // Compares a lower-cased copy, so "RUN.CSV" matches too.
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".csv";
}

std::string ColumnJson(const TCsvColumn& column)
{
    // Name and type are written for each column; an empty unit or description leaves its key out
    // instead of giving an empty string.
    std::string out = "{\"name\": " + JsonString(column.Name) + ", \"type\": " + JsonString(column.Type);
    if (!column.Unit.empty())
        out += ", \"unit\": " + JsonString(column.Unit);
    if (!column.Description.empty())
        out += ", \"description\": " + JsonString(column.Description);
    return out + "}";
}

std::string ConstantJson(const char* name, double value, const char* unit, const char* description)
{
    // `unit` must not be null: "" marks a constant without a unit, and its key is then left out.
    const std::string unitField = *unit == '\0' ? "" : ", \"unit\": " + JsonString(unit);
    return "{\"name\": " + JsonString(name) + ", \"value\": " + CsvNumber(value) + unitField +
           ", \"description\": " + JsonString(description) + "}";
}

std::string CurveJson(const TCurveSource& curve)
{
    const TOrbitInputs& in = curve.Inputs;
    return "{\"curve\": " + JsonString(curve.Name) + ", \"mode\": " + JsonString(ModeName(in.Mode)) +
           ", \"e\": " + CsvNumber(in.Eccentricity) + ", \"dt\": " + CsvNumber(in.Step) +
           ", \"phi0\": " + CsvNumber(in.StartAngle) + ", \"dv\": " + CsvNumber(in.VelocityIncrement) +
           ", \"drift\": " + JsonString(DriftName(in.DriftOn)) +
           ", \"smoothed\": " + (curve.Smoothed ? "true" : "false") + "}";
}

// A JSON array, one item a line at `indent`, the closing bracket two spaces less.
template <class T, class F>
std::string JsonList(const std::vector<T>& items, F itemJson, const std::string& indent)
{
    // `indent` must hold at least two characters, since substr(2) throws on a shorter one. With
    // four spaces the items stand at four and the bracket at two; an empty list is "[]" on one
    // line.
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "\n" : ",\n") + indent + itemJson(items[i]);
    return out + (items.empty() ? "]" : "\n" + indent.substr(2) + "]");
}

} // namespace

// Takes the first line of `header` only and returns one column per field, in file order, so the
// schema lines up with the CSV. The names are split at plain commas, without regard to quotes.
std::vector<TCsvColumn> CsvColumns(const std::string& header)
{
    // The curve file's own columns; the others are the summary's.
    static const TCsvColumn curveColumns[] = {
        {"curve", "string", "",
         "the curve the point belongs to: run, smoothed, kept1..., error, reference, ...; run1, smoothed1, ... in a "
         "sweep; d_e, smoothed_d_phi0, located_time_d_dv, ...: a curve's derivative by an input (metres, or seconds "
         "for located_time, per unit of e, per rad of phi0, per m/s of dv, per relative change of the drift); "
         "sigma_low, sigma_high, ...: the linear 1-sigma band; p2.5, p50, p97.5, ...: a Monte Carlo's percentiles"},
        {"smoothed", "string", "", "yes for the smoothed semi-axis, no for a run's own points"},
        {"days", "number", "d", "time of the point"},
        {"metres", "number", "m", "value of the point"},
    };
    // The summary's columns are searched first, so a name found in both tables takes its type,
    // unit and description from there.
    const auto known = [](const std::string& name) -> std::optional<TCsvColumn> {
        for (const TSummaryColumn& column : SummaryColumns()) {
            if (column.Name == name)
                return TCsvColumn{column.Name, SchemaType(column.Kind), column.Unit, column.Description};
        }
        for (const TCsvColumn& column : curveColumns) {
            if (column.Name == name)
                return column;
        }
        return std::nullopt;
    };
    const auto endsWith = [](const std::string& name, const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::vector<TCsvColumn> columns;
    std::size_t begin = 0;
    const std::string line = header.substr(0, header.find('\n'));
    // The condition is <= so that the last field, which has no comma after it, and an empty field
    // after a trailing comma are both taken. For "a,b" begin goes 0, 2, 4 and the loop ends, as 4
    // exceeds the size 3. An empty line still gives one column with an empty name.
    while (begin <= line.size()) {
        const std::size_t comma = std::min(line.find(',', begin), line.size());
        const std::string name = line.substr(begin, comma - begin);
        begin = comma + 1;
        // Names in neither table are typed by their ending. "_m_per_day" has to be tried before
        // "_day", which it also ends with, or a rate would be given the unit of a time. Whatever
        // matches no ending is a string.
        if (const std::optional<TCsvColumn> found = known(name))
            columns.push_back(*found);
        else if (endsWith(name, "_m_per_day"))
            columns.push_back({name, "number", "m/d", ""});
        else if (endsWith(name, "_m"))
            columns.push_back({name, "number", "m", ""});
        else if (endsWith(name, "_day"))
            columns.push_back({name, "number", "d", ""});
        else if (endsWith(name, "_points"))
            columns.push_back({name, "integer", "", ""});
        else
            columns.push_back({name, "string", "", ""});
    }
    return columns;
}

// One line per curve, with numbers in the same form as in the descriptor's inputs; no curves give
// "".
std::string CurveSourcesText(const std::vector<TCurveSource>& curves)
{
    std::string text;
    for (const TCurveSource& curve : curves) {
        const TOrbitInputs& in = curve.Inputs;
        text += curve.Name + ": " + ModeName(in.Mode) + " e=" + CsvNumber(in.Eccentricity) +
                " dt=" + CsvNumber(in.Step) + " phi0=" + CsvNumber(in.StartAngle) +
                " dv=" + CsvNumber(in.VelocityIncrement) + " drift=" + DriftName(in.DriftOn) +
                " smoothed=" + (curve.Smoothed ? "yes" : "no") + "\n";
    }
    return text;
}

std::string CurveModesText(const std::vector<TCurveSource>& curves)
{
    std::string text;
    // The modes already written, so each appears once, in the order of its first curve: modes A,
    // B, A give "A, B".
    std::vector<TPlotMode> named;
    for (const TCurveSource& curve : curves) {
        bool seen = false;
        for (const TPlotMode mode : named)
            seen = seen || mode == curve.Inputs.Mode;
        if (seen)
            continue;
        named.push_back(curve.Inputs.Mode);
        text += (text.empty() ? "" : ", ") + std::string(ModeName(curve.Inputs.Mode));
    }
    return text;
}

std::string UtcIsoTime(std::time_t time)
{
    // The text takes 20 characters for a four-digit year, as in "1970-01-01T00:00:00Z" for time 0.
    // gmtime_r fills the local `utc` and so shares no static buffer with other callers.
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Fills in the program, version, time and host only; the command line, study, curves and byte
// count keep their defaults until the caller sets them.
TProvenance ProvenanceNow(const std::string& program)
{
    TProvenance provenance;
    provenance.Program = program;
    provenance.Version = KESTROVA_VERSION;
    provenance.Created = UtcIsoTime(std::time(nullptr));
    // Zeroed and passed one byte short, so a terminator remains even if a long name is cut. When
    // the call fails, Host keeps its default.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        provenance.Host = host;
    return provenance;
}

std::string JsonText(const std::string& text) { return JsonString(text); }

std::string DataPackagePath(const std::string& csvPath)
{
    // The ending is replaced whatever its case, and any other name is kept whole: "out/run.CSV"
    // gives "out/run.datapackage.json", "run.txt" gives "run.txt.datapackage.json".
    const std::string stem = EndsWithCsv(csvPath) ? csvPath.substr(0, csvPath.size() - 4) : csvPath;
    return stem + ".datapackage.json";
}

std::string DataPackageJson(const std::string& csvPath, const std::vector<TCsvColumn>& columns,
                            const TProvenance& provenance)
{
    // The constants every run is formed with; the drift's amplitude is the
    // one of a run with the drift on.
    const TRunConstants constants = MakeRunConstants(true);
    const std::vector<std::string> constantItems{
        ConstantJson("a", constants.SemiMajorAxis, "m", "nominal semi-major axis"),
        ConstantJson("mu", constants.GravParam, "m^3/s^2", "gravitational parameter"),
        ConstantJson("D", constants.DriftAmplitude, "m/s^2", "drift amplitude"),
        ConstantJson("drift_period", constants.DriftPeriodDays, "d", "drift period"),
        ConstantJson("two_pi", constants.TwoPiApprox, "", "the drift phase's factor, deliberately not 2 pi"),
    };
    // The constants are JSON objects already; passing them through JsonString would turn them into
    // quoted strings.
    const auto asIs = [](const std::string& item) { return item; };
    // The directory is dropped from the resource's path, as DataPackagePath puts the descriptor in
    // the same directory as the CSV; the two can then be moved together.
    const std::string fileName = BaseName(csvPath);
    const std::string name = DescriptorName(fileName);

    std::string out = "{\n";
    out += "  \"profile\": \"tabular-data-package\",\n";
    out += "  \"name\": " + JsonString(name) + ",\n";
    out += "  \"created\": " + JsonString(provenance.Created) + ",\n";
    out += "  \"program\": {\"name\": " + JsonString(provenance.Program) +
           ", \"version\": " + JsonString(provenance.Version) + "},\n";
    out += "  \"host\": " + JsonString(provenance.Host) + ",\n";
    // Optional members bring their own trailing comma and are followed by "constants", which is
    // written in any case, so leaving one out never leaves a stray comma.
    if (!provenance.CommandLine.empty())
        out += "  \"command_line\": " + JsonList(provenance.CommandLine, JsonString, "    ") + ",\n";
    // The status is written only together with an identity; without one it is dropped, whatever
    // its value.
    if (!provenance.StudyIdentity.empty()) {
        out += "  \"study\": {\"identity\": " + JsonString(provenance.StudyIdentity) +
               ", \"status\": " + std::to_string(provenance.StudyStatus) + "},\n";
    }
    if (!provenance.Curves.empty())
        out += "  \"inputs\": " + JsonList(provenance.Curves, CurveJson, "    ") + ",\n";
    out += "  \"constants\": " + JsonList(constantItems, asIs, "    ") + ",\n";
    out += "  \"resources\": [\n    {\n";
    out += "      \"name\": " + JsonString(name) + ",\n";
    out += "      \"path\": " + JsonString(fileName) + ",\n";
    // A negative count means the size is not known and omits the key; 0 is written as a real size.
    if (provenance.Bytes >= 0)
        out += "      \"bytes\": " + std::to_string(provenance.Bytes) + ",\n";
    out += "      \"profile\": \"tabular-data-resource\",\n";
    out += "      \"format\": \"csv\",\n      \"mediatype\": \"text/csv\",\n      \"encoding\": \"utf-8\",\n";
    out += "      \"dialect\": {\"delimiter\": \",\", \"header\": true},\n";
    out += "      \"schema\": {\"fields\": " + JsonList(columns, ColumnJson, "        ") + "}\n";
    out += "    }\n  ]\n}\n";
    return out;
}
