#include "tests/cli/program_run.h"
#include "tests/support/core_test_support.h"

#include "jobs/smoothed_curve.h"
#include "jobs/sweep.h"
#include "kestrova/version.h"
#include "orbit/run.h"
#include "orbit/smoothing.h"
#include "text/mode_name.h"
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

const char* const kPointsHeader = "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres";
const char* const kMarkedPointsHeader = "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres,mark";

using TFields = std::vector<std::string>;

// The fields of one CSV line; a quoted field may hold commas and doubled quotes.
TFields SplitCsvLine(const std::string& line)
{
    TFields fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The lines of `text`, each of which must end in "\n".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    EXPECT_EQ(begin, text.size()) << "a line without its line break";
    return lines;
}

// The rows under the header, split into fields.
std::vector<TFields> CsvRows(const std::string& text, const std::string& header)
{
    const std::vector<std::string> lines = Lines(text);
    std::vector<TFields> rows;
    if (lines.empty()) {
        ADD_FAILURE() << "no header";
        return rows;
    }
    EXPECT_EQ(lines.front(), header);
    for (std::size_t k = 1; k < lines.size(); ++k)
        rows.push_back(SplitCsvLine(lines[k]));
    return rows;
}

// A number as the CSV writes it, read back in the C locale.
double Number(const std::string& field)
{
    double value = 0.0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == field.data() + field.size()) << field;
    return value;
}

// The inputs in the e, dt, phi0, dv, drift and mode fields of a curve row.
TOrbitInputs RowInputs(const TFields& row)
{
    TOrbitInputs inputs;
    EXPECT_TRUE(ParseModeName(row[1], inputs.Mode)) << row[1];
    inputs.Eccentricity = Number(row[2]);
    inputs.Step = Number(row[3]);
    inputs.StartAngle = Number(row[4]);
    inputs.VelocityIncrement = Number(row[5]);
    inputs.DriftOn = row[6] == "on";
    return inputs;
}

bool SameInputs(const TOrbitInputs& a, const TOrbitInputs& b)
{
    return SameBits(a.Eccentricity, b.Eccentricity) && SameBits(a.Step, b.Step) &&
           SameBits(a.StartAngle, b.StartAngle) && SameBits(a.VelocityIncrement, b.VelocityIncrement) &&
           a.DriftOn == b.DriftOn && a.Mode == b.Mode;
}

// One curve of a points CSV: its rows' inputs and points.
struct TCsvCurve {
    std::string Name;
    bool Smoothed = false;
    TOrbitInputs Inputs;
    std::vector<TChartPoint> Points;
    std::vector<std::string> Marks = {}; // with the mark column
};

// The curves in the order they come, each row's inputs checked against its
// curve's; the file has the mark column when `marked`.
std::vector<TCsvCurve> CsvCurves(const std::string& text, bool marked = false)
{
    std::vector<TCsvCurve> curves;
    const std::size_t fields = marked ? 11u : 10u;
    for (const TFields& row : CsvRows(text, marked ? kMarkedPointsHeader : kPointsHeader)) {
        EXPECT_EQ(row.size(), fields);
        if (row.size() != fields)
            break;
        if (curves.empty() || curves.back().Name != row[0]) {
            curves.push_back(TCsvCurve{row[0], row[7] == "yes", RowInputs(row), {}});
        } else {
            EXPECT_TRUE(SameInputs(curves.back().Inputs, RowInputs(row))) << row[0];
        }
        curves.back().Points.push_back(TChartPoint{Number(row[8]), Number(row[9])});
        if (marked)
            curves.back().Marks.push_back(row[10]);
    }
    return curves;
}

void ExpectSamePoints(const std::vector<TChartPoint>& actual, const std::vector<TChartPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_TRUE(SameBits(actual[k].X, expected[k].X) && SameBits(actual[k].Y, expected[k].Y))
            << "point " << k << ": " << actual[k].X << ", " << actual[k].Y;
    }
}

// A run of the window's core: the texts converted as the window converts
// them, the points as its series receives them, and the smoothing of its
// second command.
struct TCoreRun {
    TOrbitInputs Inputs;
    std::vector<TChartPoint> Points;
    std::vector<TChartPoint> Smoothed;
};

TCoreRun WindowRun(const char* e, const char* dt, const char* phi0, const char* dv, bool driftOn, TPlotMode mode)
{
    TCoreRun run;
    run.Inputs = TOrbitInputs{TextToDouble(e, "."), TextToDouble(dt, "."), TextToDouble(phi0, "."),
                              TextToDouble(dv, "."), driftOn, mode};
    TMemorySeries series1;
    const bool smoothingAllowed = RunCalculation(run.Inputs, series1);
    run.Points = series1.Points();
    if (smoothingAllowed) {
        TMemorySeries series2;
        std::vector<double> smoothX;
        std::vector<double> smoothY;
        SmoothApsisSeries(series1, series2, smoothX, smoothY);
        run.Smoothed = series2.Points();
    }
    return run;
}

// One run writes the points of the window's run from the same texts, bit
// for bit, and with --smooth the curve of its smoothing.
TEST(KestrovaRun, OneRunIsTheWindowRunBitForBit)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* e;
        const char* dt;
        const char* phi0;
        const char* dv;
        bool driftOn;
        TPlotMode mode;
    };
    const Case cases[] = {
        {{"--smooth"}, "0.005", "2", "1.57", "0.0", true, pmHalfSumOfApsides},
        {{"-e", "0.01", "--step", " 5 ", "-a", "0", "--dv", "1.5e0", "--drift", "off", "--mode", "axis-minus-radius"},
         "0.01", " 5 ", "0", "1.5e0", false, pmAxisMinusRadius},
        {{"--eccentricity=-0.005", "-s", "2.5", "--dv", "+.5", "--mode", "axis-minus-half-sum"},
         "-0.005", "2.5", "1.57", "+.5", true, pmAxisMinusHalfSum},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arguments.front());
        const TCoreRun core = WindowRun(k.e, k.dt, k.phi0, k.dv, k.driftOn, k.mode);
        const TProgramResult result = RunProgram(k.arguments);
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Err, "");
        const std::vector<TCsvCurve> curves = CsvCurves(result.Out);
        const bool smoothed = !core.Smoothed.empty();
        ASSERT_EQ(curves.size(), smoothed ? 2u : 1u);
        EXPECT_EQ(curves[0].Name, "run");
        EXPECT_FALSE(curves[0].Smoothed);
        EXPECT_TRUE(SameInputs(curves[0].Inputs, core.Inputs));
        ExpectSamePoints(curves[0].Points, core.Points);
        if (smoothed) {
            EXPECT_EQ(curves[1].Name, "smoothed");
            EXPECT_TRUE(curves[1].Smoothed);
            EXPECT_TRUE(SameInputs(curves[1].Inputs, core.Inputs));
            ExpectSamePoints(curves[1].Points, core.Smoothed);
        }
    }
}

// 12 angles by 3 eccentricities; a 300-s step keeps the runs short.
const std::vector<std::string> kGrid = {"--sweep", "angle=0:6.2832:12", "--sweep", "eccentricity=0.001:0.01:3",
                                        "--step", "300", "--smooth"};

// The output does not depend on the number of threads, and each run in it
// is the plain run of the inputs its rows give, at its place in the grid.
TEST(KestrovaRun, SweepIsTheSameOnAnyNumberOfThreads)
{
    const TProgramResult serial = RunProgram(With(kGrid, {"--jobs", "1"}));
    const TProgramResult parallel = RunProgram(With(kGrid, {"--jobs", "8"}));
    EXPECT_EQ(serial.Status, 0);
    EXPECT_EQ(parallel.Status, 0);
    EXPECT_EQ(parallel.Err, "");
    EXPECT_TRUE(serial.Out == parallel.Out);

    const TSweepAxis angles{TSweepInput::Angle, 0.0, 6.2832, 12};
    const TSweepAxis eccentricities{TSweepInput::Eccentricity, 0.001, 0.01, 3};
    const std::vector<TCsvCurve> curves = CsvCurves(parallel.Out);
    std::size_t next = 0;
    for (std::size_t index = 0; index < 36; ++index) {
        SCOPED_TRACE(index);
        const std::string number = std::to_string(index + 1);
        ASSERT_LT(next, curves.size());
        const TCsvCurve& run = curves[next++];
        EXPECT_EQ(run.Name, "run" + number);
        EXPECT_TRUE(SameBits(run.Inputs.StartAngle, SweepValue(angles, index / 3)));
        EXPECT_TRUE(SameBits(run.Inputs.Eccentricity, SweepValue(eccentricities, index % 3)));
        const TRunRecord record = RecordRun(run.Inputs);
        ExpectSamePoints(run.Points, record.Points);
        const std::optional<std::vector<TChartPoint>> smoothed = SmoothedCurve(record);
        ASSERT_TRUE(smoothed.has_value());
        ASSERT_LT(next, curves.size());
        EXPECT_EQ(curves[next].Name, "smoothed" + number);
        ExpectSamePoints(curves[next++].Points, *smoothed);
    }
    EXPECT_EQ(next, curves.size());

    const TProgramResult serialSummary = RunProgram(With(kGrid, {"--jobs", "1", "--summary"}));
    const TProgramResult parallelSummary = RunProgram(With(kGrid, {"--jobs", "8", "--summary"}));
    EXPECT_EQ(serialSummary.Out, parallelSummary.Out);
    EXPECT_EQ(Lines(parallelSummary.Out).size(), 37u);
}

// Each share written by --part, joined in order under one header, is the
// whole sweep's output byte for byte: the runs keep their numbers.
TEST(KestrovaRun, PartsJoinedAreTheWhole)
{
    const std::vector<std::string> grid = {"--sweep", "angle=0:1:7", "--sweep", "dv=0:1:2", "--step", "300"};
    for (const std::vector<std::string>& form : {std::vector<std::string>{"--summary", "--smooth"},
                                                 std::vector<std::string>{}}) {
        const std::string whole = RunProgram(With(grid, form)).Out;
        for (const int parts : {2, 3, 14, 20}) {
            SCOPED_TRACE(testing::Message() << parts << " parts" << (form.empty() ? "" : ", summary"));
            std::string joined;
            for (int part = 1; part <= parts; ++part) {
                const TProgramResult result =
                    RunProgram(With(With(grid, form), {"--part", std::to_string(part) + "/" + std::to_string(parts)}));
                EXPECT_EQ(result.Status, 0);
                joined += part == 1 ? result.Out : result.Out.substr(result.Out.find('\n') + 1);
            }
            EXPECT_TRUE(joined == whole);
        }
    }
}

// Runs that fault or are refused are marked in their rows and told on
// standard error; the others are written in full; the status is 1.
TEST(KestrovaRun, FailedRunsAreReportedAndTheOthersComplete)
{
    const TProgramResult result =
        RunProgram({"--sweep", "eccentricity=0:1:3", "--sweep", "step=0:300:2", "--summary"});
    EXPECT_EQ(result.Status, 1);
    struct Expected {
        const char* e;
        const char* dt;
        const char* status;
        const char* message;
        const char* kind;
    };
    const char* const refusal = "Шаг интегрирования должен быть положительным";
    const Expected expected[] = {
        {"0", "0", "refused", refusal, "отказ"},
        {"0", "300", "ok", "", nullptr},
        {"0.5", "0", "refused", refusal, "отказ"},
        {"0.5", "300", "fault", "Invalid floating point operation", "сбой"},
        {"1", "0", "fault", "Floating point division by zero", "сбой"}, // the start values fail first
        {"1", "300", "fault", "Floating point division by zero", "сбой"},
    };
    const std::vector<TFields> rows = CsvRows(result.Out, Lines(result.Out).front());
    ASSERT_EQ(rows.size(), 6u);
    std::string errors;
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Expected& x = expected[k];
        EXPECT_EQ(rows[k][0], std::to_string(k + 1));
        EXPECT_EQ(rows[k][1], x.e);
        EXPECT_EQ(rows[k][2], x.dt);
        EXPECT_EQ(rows[k][7], x.status);
        EXPECT_EQ(rows[k][8], x.message);
        if (x.kind) {
            errors += "kestrova-run: прогон " + std::to_string(k + 1) + " (e=" + x.e + " dt=" + x.dt +
                      " phi0=1.57 dv=0 drift=on): " + x.kind + ": " + x.message + "\n";
        }
    }
    EXPECT_EQ(result.Err, errors);
    EXPECT_EQ(rows[1][9], "109");
    EXPECT_EQ(rows[3][9], "25");

    // The points found before the fault are written.
    const TProgramResult points = RunProgram({"--eccentricity", "0.5", "--step", "300"});
    EXPECT_EQ(points.Status, 1);
    const TRunRecord record = RecordRun(TOrbitInputs{0.5, 300.0, 1.57, 0.0, true, pmHalfSumOfApsides});
    const std::vector<TCsvCurve> curves = CsvCurves(points.Out);
    ASSERT_EQ(curves.size(), 1u);
    ExpectSamePoints(curves[0].Points, record.Points);
    EXPECT_EQ(points.Err, "kestrova-run: прогон 1 (e=0.5 dt=300 phi0=1.57 dv=0 drift=on): сбой: "
                          "Invalid floating point operation\n");
}

// A radius-mode run at a step that never lands on a multiple of 1000 s
// ends well with no point, and one line on standard error says why, once
// for each such step of a sweep.
TEST(KestrovaRun, SaysWhyARadiusRunFindsNoPoint)
{
    const std::string line = "kestrova-run: ни одно кратное 3 с не равно точно в двоичной записи кратному 1000 с; "
                             "подходят шаги 0,5; 1; 2; 2,5; 4; 5; 8 с\n";
    const TProgramResult one = RunProgram({"--mode", "axis-minus-radius", "--step", "3", "--summary"});
    EXPECT_EQ(one.Status, 0);
    EXPECT_EQ(one.Err, line);
    const std::vector<TFields> rows = CsvRows(one.Out, Lines(one.Out).front());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][7], "ok");
    EXPECT_EQ(rows[0][9], "0");

    const TProgramResult sweep =
        RunProgram({"--mode", "axis-minus-radius", "--sweep", "angle=0:1:2", "--step", "3", "--summary"});
    EXPECT_EQ(sweep.Status, 0);
    EXPECT_EQ(sweep.Err, line);

    const TProgramResult landing = RunProgram({"--mode", "axis-minus-radius", "--step", "40", "--summary"});
    EXPECT_EQ(landing.Status, 0);
    EXPECT_EQ(landing.Err, "");
}

// A run that reached its end with fewer than three points has no smoothed
// curve: its smoothed fields are empty, and it is no failure.
TEST(KestrovaRun, TooFewPointsGiveNoSmoothedCurve)
{
    const std::vector<std::string> twoPoints = {"--dv", "1500", "--step", "300", "--smooth"};
    const TProgramResult summary = RunProgram(With(twoPoints, {"--summary"}));
    EXPECT_EQ(summary.Status, 0);
    const std::vector<TFields> rows = CsvRows(summary.Out, Lines(summary.Out).front());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 19u);
    EXPECT_EQ(rows[0][7], "ok");
    EXPECT_EQ(rows[0][9], "2");
    EXPECT_EQ(rows[0][16] + rows[0][17] + rows[0][18], "");

    const TProgramResult points = RunProgram(twoPoints);
    EXPECT_EQ(points.Status, 0);
    const std::vector<TCsvCurve> curves = CsvCurves(points.Out);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].Name, "run");
    EXPECT_EQ(curves[0].Points.size(), 2u);
}

// A bad command line: status 2, one line naming the option and the value,
// nothing written and no output file made.
TEST(KestrovaRun, UsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string notPart = " — ожидается K/N, 1 ≤ K ≤ N";
    const std::string notJobs = " — ожидается целое от 1 до 1024";
    const std::string notCount = " — ожидается целое не меньше 1";
    const Case cases[] = {
        {{"--foo"}, "неизвестный параметр --foo"},
        {{"--steps=2"}, "неизвестный параметр --steps"},
        {{"-x"}, "неизвестный параметр -x"},
        {{"extra"}, "лишний аргумент 'extra'"},
        {{"--step"}, "'--step': нет значения"},
        {{"--step", "--smooth"}, "'--step': нет значения"},
        {{"--step", "abc"}, "'--step': 'abc' не число"},
        {{"-e", "0,5"}, "'--eccentricity': '0,5' не число"},
        {{"--angle", ""}, "'--angle': нет значения"},
        {{"--dv", "1e400"}, "'--dv': '1e400' — слишком большое число"},
        // Beyond the extended type's range too, and the other way: the same kind of message.
        {{"--dv", "-1e4933"}, "'--dv': '-1e4933' — слишком большое число"},
        {{"--step", "1e-400"}, "'--step': '1e-400' — слишком маленькое число: оно округляется до нуля"},
        {{"-e", "-1e-5000"}, "'--eccentricity': '-1e-5000' — слишком маленькое число: оно округляется до нуля"},
        {{"--step", "-inf"}, "'--step': '-inf' — не конечное число"},
        {{"--dv", "+Infinity"}, "'--dv': '+Infinity' — не конечное число"},
        {{"--sweep", "angle=0:nan:3"}, "'--sweep': 'nan' — не конечное число"},
        {{"--step", "1", "-s", "2"}, "'--step' задан дважды"},
        {{"--drift", "yes"}, "'--drift': 'yes' — ожидается on или off"},
        {{"--mode", "radius"}, "'--mode': 'radius' — ожидается half-sum, axis-minus-radius или axis-minus-half-sum"},
        {{"--smooth", "--mode", "axis-minus-radius"}, "'--smooth' — только с --mode half-sum"},
        {{"--located", "--mode", "axis-minus-radius"}, "'--located' — только с --mode half-sum или axis-minus-half-sum"},
        {{"--extrapolated", "--mode", "axis-minus-radius"},
         "'--extrapolated' — только с --mode half-sum или axis-minus-half-sum"},
        {{"--summary=yes"}, "'--summary' не принимает значения"},
        {{"--sweep"}, "'--sweep': нет значения"},
        {{"--sweep", "angle=0:1"}, "'--sweep': 'angle=0:1' — ожидается ИМЯ=ОТ:ДО:ЧИСЛО"},
        {{"--sweep", "angle"}, "'--sweep': 'angle' — ожидается ИМЯ=ОТ:ДО:ЧИСЛО"},
        {{"--sweep", "speed=0:1:3"}, "'--sweep': неизвестный вход 'speed' (eccentricity, step, angle или dv)"},
        {{"--sweep", "angle=abc:1:3"}, "'--sweep': 'abc' не число"},
        {{"--sweep", "angle=0:1:0"}, "'--sweep': число значений '0'" + notCount},
        {{"--sweep", "angle=0:1:2.5"}, "'--sweep': число значений '2.5'" + notCount},
        {{"--sweep", "angle=0:1:-3"}, "'--sweep': число значений '-3'" + notCount},
        {{"--sweep", "angle=0:1:3", "--sweep", "angle=1:2:3"}, "'--sweep': вход angle задан дважды"},
        {{"--angle", "1", "--sweep", "angle=0:1:3"}, "'--sweep': вход angle задан и через --angle"},
        {{"--sweep", "angle=0:1:4294967296", "--sweep", "dv=0:1:4294967296"}, "'--sweep': слишком много прогонов"},
        {{"--part", "0/3"}, "'--part': '0/3'" + notPart},
        {{"--part", "4/3"}, "'--part': '4/3'" + notPart},
        {{"--part", "2"}, "'--part': '2'" + notPart},
        {{"--jobs", "0"}, "'--jobs': '0'" + notJobs},
        {{"-j", "many"}, "'--jobs': 'many'" + notJobs},
        {{"--jobs", "1025"}, "'--jobs': '1025'" + notJobs},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.arguments.front() + (k.arguments.size() > 1 ? " " + k.arguments[1] : ""));
        const TScratchFolder folder;
        const TProgramResult result = RunProgram(With({"--output", folder / "out.csv"}, k.arguments));
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: " + k.message + "\n");
        EXPECT_EQ(result.Out, "");
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(KestrovaRun, HelpAndVersion)
{
    const TProgramResult help = RunProgram({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* option : {"--eccentricity", "--step", "--angle", "--dv", "--drift", "--mode", "--smooth",
                               "--output", "--summary", "--jobs", "--sweep", "--part", "--version"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    // Russian headings, and a worked example.
    for (const char* text : {"Запуск: kestrova-run [ПАРАМЕТРЫ]", "\nПараметры:\n",
                             "\n  kestrova-run --sweep angle=0:6.2832:36 --smooth --summary -o angles.csv\n"})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
    for (const char* text : {"Usage", "Options", "OPTIONS"})
        EXPECT_EQ(help.Out.find(text), std::string::npos) << text;
    const TProgramResult version = RunProgram({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, std::string("kestrova-run ") + KESTROVA_VERSION + "\n");
}

// --output writes what standard output would get, replacing an earlier
// file; a file that cannot be written is named with the system's reason,
// status 3, and nothing is left.
TEST(KestrovaRun, OutputFile)
{
    const std::vector<std::string> arguments = {"--step", "300", "--summary"};
    const std::string expected = RunProgram(arguments).Out;
    const TScratchFolder folder;
    {
        std::ofstream earlier(folder / "x.csv");
        earlier << "earlier\n";
    }
    const TProgramResult result = RunProgram(With(arguments, {"-o", folder / "x.csv"}));
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(FileText(folder / "x.csv"), expected);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));

    const mode_t mask = umask(0);
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat((folder / "new.csv").c_str(), &status), -1);
    RunProgram(With(arguments, {"-o", folder / "new.csv"}));
    ASSERT_EQ(stat((folder / "new.csv").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);

    struct Case {
        std::string path;
        const char* reason;
        std::string notice; // before the failure
    };
    const std::string noDescriptor = "kestrova-run: '/dev/full' — не обычный файл; описание .datapackage.json рядом не пишется\n";
    for (const Case& k : {Case{folder / "missing/x.csv", "нет такого файла или папки", ""},
                          Case{"/dev/full", "на диске нет места", noDescriptor}}) {
        SCOPED_TRACE(k.path);
        const TProgramResult failed = RunProgram(With(arguments, {"--output", k.path}));
        EXPECT_EQ(failed.Status, 3);
        EXPECT_EQ(failed.Err, k.notice + "kestrova-run: не удалось записать '" + k.path + "': " + k.reason + "\n");
        EXPECT_EQ(failed.Out, "");
    }
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{"new.csv", "new.datapackage.json", "x.csv", "x.datapackage.json"}));
}

// SIGINT or SIGTERM during a long sweep: the process ends by that signal,
// the output file not made and an earlier one of that name untouched; on
// standard output the runs written so far, whole.
TEST(KestrovaRun, InterruptLeavesNoPartialOutput)
{
    // Some 75 s of runs on two threads, if nothing stopped them.
    const std::vector<std::string> longSweep = {"--sweep", "angle=0:1:500", "--jobs", "2"};
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const TScratchFolder folder;
        {
            std::ofstream earlier(folder / "x.csv");
            earlier << "earlier\n";
        }
        TProgram program(With(longSweep, {"--output", folder / "x.csv"}));
        // The file and the temporary files of the output and of its descriptor.
        ASSERT_TRUE(WaitUntil([&] { return folder.Names().size() == 3; })) << "no temporary file";
        kill(program.Pid(), signal);
        const TProgramResult result = program.Wait();
        EXPECT_EQ(result.Signal, signal);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.csv"});
        EXPECT_EQ(FileText(folder / "x.csv"), "earlier\n");
    }

    // 2358 points a run, each run written whole as it ends.
    TProgram program(With(longSweep, {"--mode", "axis-minus-radius"}));
    ASSERT_TRUE(WaitUntil([&] { return FileText(program.OutPath()).find("\nrun1,") != std::string::npos; }))
        << "no run written";
    kill(program.Pid(), SIGINT);
    const TProgramResult result = program.Wait();
    EXPECT_EQ(result.Signal, SIGINT);
    const std::vector<TCsvCurve> curves = CsvCurves(result.Out);
    ASSERT_FALSE(curves.empty());
    for (std::size_t k = 0; k < curves.size(); ++k) {
        EXPECT_EQ(curves[k].Name, "run" + std::to_string(k + 1));
        EXPECT_EQ(curves[k].Points.size(), 2358u) << curves[k].Name;
    }
}

} // namespace

namespace {

// The estimate and the reference: numbered curves in a fixed order, the
// same bytes on any number of threads, the estimate the difference from
// the run at dt/2, and the summary's columns in their order.
TEST(KestrovaRun, ErrorAndReferenceInASweep)
{
    const std::vector<std::string> sweep = {"--sweep", "angle=0:3.14:2", "--error", "--reference", "--smooth"};
    const TProgramResult serial = RunProgram(With(sweep, {"--jobs", "1"}));
    const TProgramResult parallel = RunProgram(With(sweep, {"--jobs", "4"}));
    EXPECT_EQ(serial.Status, 0);
    EXPECT_TRUE(serial.Out == parallel.Out);

    const std::vector<TCsvCurve> curves = CsvCurves(serial.Out, true);
    std::vector<std::string> names;
    for (const TCsvCurve& curve : curves)
        names.push_back(curve.Name + (curve.Smoothed ? " yes" : " no"));
    const std::vector<std::string> expected = {
        "run1 no", "smoothed1 yes", "error1 no", "smoothed_error1 yes", "reference1 no", "reference_smoothed1 yes",
        "run2 no", "smoothed2 yes", "error2 no", "smoothed_error2 yes", "reference2 no", "reference_smoothed2 yes",
    };
    ASSERT_EQ(names, expected);

    const TRunRecord run = RecordRun(curves[0].Inputs);
    TOrbitInputs half = curves[0].Inputs;
    half.Step = half.Step / 2.0;
    const TRunRecord companion = RecordRun(half);
    const std::vector<TChartPoint>& error = curves[2].Points;
    ASSERT_EQ(error.size(), run.Points.size());
    ASSERT_EQ(companion.Points.size(), run.Points.size());
    // On apsides: the grid point's distance from its located apsis plus the
    // doubled difference of the located apsides.
    const std::vector<TChartPoint> located = *LocatedCurve(run);
    const std::vector<TChartPoint> companionLocated = *LocatedCurve(companion);
    for (std::size_t k = 0; k < error.size(); ++k) {
        EXPECT_TRUE(SameBits(error[k].X, run.Points[k].X));
        const double expected =
            (run.Points[k].Y - located[k].Y) + 2.0 * (located[k].Y - companionLocated[k].Y);
        EXPECT_TRUE(SameBits(error[k].Y, expected)) << "point " << k;
    }

    const TProgramResult summary = RunProgram(With(sweep, {"--jobs", "4", "--summary"}));
    const std::vector<std::string> lines = Lines(summary.Out);
    ASSERT_EQ(lines.size(), 3u);
    // The maxima and the note first, as before; the robust figures and the
    // reference's own after them.
    const std::string columns = ",error_max_m,error_slope_m_per_day,smoothed_error_max_m,"
                                "smoothed_error_slope_m_per_day,reference_max_dev_m,smoothed_reference_max_dev_m,"
                                "accuracy_note,reference_unpaired_points,error_median_m,error_p95_m,smoothed_error_median_m,"
                                "smoothed_error_p95_m,"
                                "reference_median_dev_m,reference_p95_dev_m,smoothed_reference_median_dev_m,"
                                "smoothed_reference_p95_dev_m,reference_mean_a_offset_m,reference_a_slope_m_per_day";
    EXPECT_EQ(lines[0].substr(lines[0].size() - columns.size()), columns);
    const TFields header = SplitCsvLine(lines[0]);
    const TFields row = SplitCsvLine(lines[1]);
    EXPECT_EQ(row.size(), header.size());
    const auto field = [&](const std::string& name) {
        return row[std::find(header.begin(), header.end(), name) - header.begin()];
    };
    EXPECT_GT(std::stod(field("error_max_m")), 5.0); // tens of metres at dt 2
    EXPECT_GE(std::stod(field("error_max_m")), std::stod(field("error_p95_m")));
    EXPECT_GE(std::stod(field("error_p95_m")), std::stod(field("error_median_m")));
    // The note, quoted also when empty.
    EXPECT_NE(lines[1].find(",\"" + field("accuracy_note") + "\","), std::string::npos);

    const TProgramResult errorOnly = RunProgram({"--mode", "axis-minus-radius", "--error", "--summary"});
    EXPECT_EQ(Lines(errorOnly.Out)[0].substr(Lines(errorOnly.Out)[0].find(",slope_m_per_day")),
              ",slope_m_per_day,error_max_m,error_slope_m_per_day,accuracy_note,error_median_m,error_p95_m");
}

} // namespace

namespace {

// The reference's own mean: Gauss's offset of the averaged semi-major axis,
// -49 cos phi0 m at e 0.005, whatever the scheme does.
TEST(KestrovaRun, ReferenceMeanAxisIsGaussOffset)
{
    const TProgramResult summary =
        RunProgram({"--sweep", "angle=0:3.14:3", "--smooth", "--reference", "--summary", "--jobs", "3"});
    const std::vector<std::string> lines = Lines(summary.Out);
    ASSERT_EQ(lines.size(), 4u);
    const TFields header = SplitCsvLine(lines[0]);
    const std::size_t offset = std::find(header.begin(), header.end(), "reference_mean_a_offset_m") - header.begin();
    const std::size_t slope = std::find(header.begin(), header.end(), "reference_a_slope_m_per_day") - header.begin();
    ASSERT_LT(offset, header.size());
    ASSERT_LT(slope, header.size());
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const TFields row = SplitCsvLine(lines[k]);
        const double phi0 = std::stod(row[3]);
        EXPECT_NEAR(std::stod(row[offset]), -49.0 * std::cos(phi0), 1.0) << "phi0 " << phi0;
        // Flat beside the scheme's slopes of tenths of a metre a day.
        EXPECT_LT(std::fabs(std::stod(row[slope])), 0.1) << "phi0 " << phi0;
    }
}

} // namespace

namespace {

// --error-check brings the estimate with it and two columns after the note;
// at dt 40 the raw ratio is out of the first-order regime and the note says
// so; the same bytes whether the runs at dt/2 and dt/4 share one thread or three.
TEST(KestrovaRun, ErrorCheckColumnsAndNote)
{
    const std::vector<std::string> checked = {"--step", "40", "--error-check", "--smooth", "--summary"};
    const TProgramResult serial = RunProgram(With(checked, {"--jobs", "1"}));
    const TProgramResult parallel = RunProgram(With(checked, {"--jobs", "3"}));
    EXPECT_EQ(serial.Status, 0);
    EXPECT_TRUE(serial.Out == parallel.Out);
    const std::vector<std::string> lines = Lines(serial.Out);
    ASSERT_EQ(lines.size(), 2u);
    const TFields header = SplitCsvLine(lines[0]);
    const TFields row = SplitCsvLine(lines[1]);
    ASSERT_EQ(row.size(), header.size());
    const auto field = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        return at == header.end() ? std::string("(none)") : row[static_cast<std::size_t>(at - header.begin())];
    };
    EXPECT_GT(std::stod(field("error_max_m")), 100.0);
    EXPECT_NEAR(std::stod(field("error_check_ratio")), 2.75, 0.01);
    EXPECT_NEAR(std::stod(field("smoothed_error_check_ratio")), 2.32, 0.01);
    EXPECT_EQ(field("accuracy_note"), "шаг вне области первого порядка: оценка ненадёжна");
    EXPECT_EQ(header.back(), "smoothed_error_check_ratio");

    const TProgramResult estimateOnly = RunProgram({"--step", "40", "--error", "--summary"});
    EXPECT_EQ(Lines(estimateOnly.Out)[0].find("error_check_ratio"), std::string::npos);
}

} // namespace

namespace {

// --located and --extrapolated add their curves after the run's own, whose
// rows stay byte for byte before the mark column; --extrapolated brings the estimate with it and
// its two columns last in the summary.
TEST(KestrovaRun, LocatedAndExtrapolatedCurves)
{
    const TProgramResult plain = RunProgram({"--step", "20", "--smooth"});
    const TProgramResult added = RunProgram({"--step", "20", "--smooth", "--located", "--extrapolated"});
    EXPECT_EQ(added.Status, 0);
    // Each row of the plain file, then its mark (none here).
    const std::vector<std::string> plainLines = Lines(plain.Out);
    const std::vector<std::string> addedLines = Lines(added.Out);
    ASSERT_GE(addedLines.size(), plainLines.size());
    EXPECT_EQ(addedLines[0], plainLines[0] + ",mark");
    for (std::size_t k = 1; k < plainLines.size(); ++k)
        ASSERT_EQ(addedLines[k], plainLines[k] + ",") << "line " << k;
    std::vector<std::string> names;
    for (const TCsvCurve& curve : CsvCurves(added.Out, true))
        names.push_back(curve.Name + (curve.Smoothed ? " yes" : " no"));
    const std::vector<std::string> expected = {"run no",   "smoothed yes",     "located no",
                                               "smoothed_located yes", "error no", "smoothed_error yes",
                                               "extrapolated no",      "smoothed_extrapolated yes"};
    EXPECT_EQ(names, expected);

    const TProgramResult summary = RunProgram({"--step", "20", "--smooth", "--extrapolated", "--summary"});
    const std::vector<std::string> lines = Lines(summary.Out);
    ASSERT_EQ(lines.size(), 2u);
    const TFields header = SplitCsvLine(lines[0]);
    const TFields row = SplitCsvLine(lines[1]);
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header[header.size() - 2], "extrapolated_change_m");
    EXPECT_EQ(header.back(), "extrapolated_slope_m_per_day");
    EXPECT_NE(std::find(header.begin(), header.end(), "error_max_m"), header.end());
    // The scheme's limit rises about as the smoothed curve does at the defaults, some 0.66 m/day.
    EXPECT_NEAR(std::stod(row.back()), 0.66, 0.05);
}

} // namespace

namespace {

// How many of `marks` hold `reason`.
std::size_t MarkCount(const std::vector<std::string>& marks, const std::string& reason)
{
    return static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [&](const std::string& mark) {
        return mark.find(reason) != std::string::npos;
    }));
}

// The mark column: the points the summary's note counts as marked carry
// their reason on the estimate, and the run's points at their times too.
TEST(KestrovaRun, MarkColumnNamesTheNotesMarkedPoints)
{
    const std::vector<std::string> inputs = {"-e", "1e-4", "--angle", "3.14", "--error", "--reference", "--smooth"};
    const TProgramResult points = RunProgram(inputs);
    ASSERT_EQ(points.Status, 0) << points.Err;
    const std::vector<TCsvCurve> curves = CsvCurves(points.Out, true);
    const auto curve = [&](const std::string& name) {
        for (const TCsvCurve& c : curves)
            if (c.Name == name)
                return c;
        ADD_FAILURE() << "no curve " << name;
        return TCsvCurve{};
    };
    const std::string stepReason = "апсида не определена в оценке шага";
    const std::string referenceReason = "апсида не определена в опорном решении";
    const TCsvCurve error = curve("error");
    const TCsvCurve run = curve("run");
    const std::size_t marked = MarkCount(error.Marks, stepReason) + MarkCount(curve("smoothed_error").Marks, stepReason);
    ASSERT_GT(marked, 0u);
    for (std::size_t k = 0; k < error.Points.size(); ++k) {
        if (error.Marks[k].empty())
            continue;
        const auto at = std::find_if(run.Points.begin(), run.Points.end(),
                                     [&](const TChartPoint& p) { return p.X == error.Points[k].X; });
        ASSERT_NE(at, run.Points.end());
        EXPECT_NE(run.Marks[at - run.Points.begin()].find(stepReason), std::string::npos) << error.Points[k].X;
    }

    // The note's counts are the column's.
    const TProgramResult summary = RunProgram(With(inputs, {"--summary"}));
    const std::vector<std::string> lines = Lines(summary.Out);
    ASSERT_EQ(lines.size(), 2u);
    const TFields header = SplitCsvLine(lines[0]);
    const auto column = std::find(header.begin(), header.end(), "accuracy_note");
    ASSERT_NE(column, header.end());
    const std::string note = SplitCsvLine(lines[1]).at(static_cast<std::size_t>(column - header.begin()));
    EXPECT_NE(note.find("апсиды не определены в оценке шага: " + std::to_string(marked) + " точ"), std::string::npos)
        << note;
    const std::size_t referenceMarked = MarkCount(run.Marks, referenceReason) +
                                        MarkCount(curve("smoothed").Marks, referenceReason);
    if (referenceMarked > 0) {
        EXPECT_NE(note.find("апсиды не определены в опорном решении: " + std::to_string(referenceMarked) + " точ"),
                  std::string::npos)
            << note;
    }
}

} // namespace
