// kestrova-run's --sensitivity, --sigma and --monte-carlo as a user runs
// them: the derivative curves are the core's, the radius samples' agree
// with differences of the program's own curves, the Monte Carlo's bytes do
// not depend on how its runs are shared out, and refused texts exit 2.

#include "tests/cli/program_run.h"

#include "orbit/sensitivity_run.h"
#include "text/csv_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TCurves = std::map<std::string, std::vector<double>>;

// The metres of each curve of a points CSV, by curve name.
TCurves CurvesOf(const std::string& csv)
{
    TCurves curves;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const std::string name = line.substr(0, line.find(','));
        const std::string metres = line.substr(line.rfind(',') + 1);
        curves[name].push_back(std::strtod(metres.c_str(), nullptr));
    }
    return curves;
}

// The days of curve `name` of a points CSV.
std::vector<double> DaysOf(const std::string& csv, const std::string& name)
{
    std::vector<double> days;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + ",") != 0)
            continue;
        const std::size_t last = line.rfind(',');
        const std::size_t before = line.rfind(',', last - 1);
        days.push_back(std::strtod(line.substr(before + 1, last - before - 1).c_str(), nullptr));
    }
    return days;
}

struct TOrbit {
    const char* Name;
    std::string E, Dt, Phi0, Dv;
};

const TOrbit kOrbits[] = {
    {"defaults", "0.005", "2", "1.57", "0"},
    {"e 0.1", "0.1", "10", "1.57", "0"},
    {"phi0 3.14", "0.005", "10", "3.14", "0"},
    {"dv 500", "0.005", "10", "1.57", "500"},
};

std::vector<std::string> OrbitArguments(const TOrbit& orbit, const std::string& mode)
{
    return {"-e", orbit.E, "-s", orbit.Dt, "-a", orbit.Phi0, "--dv", orbit.Dv, "--mode", mode};
}

TOrbitInputs OrbitInputs(const TOrbit& orbit, TPlotMode mode)
{
    return TOrbitInputs{std::strtod(orbit.E.c_str(), nullptr), std::strtod(orbit.Dt.c_str(), nullptr),
                        std::strtod(orbit.Phi0.c_str(), nullptr), std::strtod(orbit.Dv.c_str(), nullptr), true, mode};
}

const char* const kInputNames[kSensitivityInputs] = {"e", "phi0", "dv", "drift"};

// The half-sum curves' derivatives as written are the core's, bit for bit,
// the smoothed ones the smoothing of them.
TEST(KestrovaRunSensitivity, HalfSumDerivativesAreTheCores)
{
    for (const TOrbit& orbit : kOrbits) {
        SCOPED_TRACE(orbit.Name);
        const TProgramResult result = RunProgram(With(OrbitArguments(orbit, "half-sum"), {"--sensitivity", "--smooth"}));
        ASSERT_EQ(result.Status, 0) << result.Err;
        const TCurves curves = CurvesOf(result.Out);
        TSensitivityRecord core;
        ASSERT_TRUE(RunSensitivities(OrbitInputs(orbit, pmHalfSumOfApsides), core));
        for (int input = 0; input < kSensitivityInputs; ++input) {
            const std::vector<double>& written = curves.at(std::string("d_") + kInputNames[input]);
            ASSERT_EQ(written.size(), core.Apsides.size());
            for (std::size_t i = 0; i < written.size(); ++i)
                ASSERT_EQ(written[i], core.Apsides[i].HalfSumTangents.By[input]) << kInputNames[input] << " " << i;
            const std::vector<double>& smoothed = curves.at(std::string("smoothed_d_") + kInputNames[input]);
            ASSERT_EQ(smoothed.size(), written.size() - 2);
            for (std::size_t j = 1; j + 1 < written.size(); ++j)
                ASSERT_EQ(smoothed[j - 1], 0.5 * (0.5 * (written[j + 1] + written[j - 1]) + written[j])) << j;
        }
    }
}

// The fourth-order central difference at each point of `curve` over the
// program's runs of `orbit` with input `input` moved by -2h, -h, h, 2h.
std::vector<double> CentralDifference(const TOrbit& orbit, const std::string& mode, int input, double h,
                                      const std::string& curve, double scale = 1.0)
{
    std::vector<double> shifted[4];
    const double factors[4] = {-2.0, -1.0, 1.0, 2.0};
    for (int k = 0; k < 4; ++k) {
        TOrbit moved = orbit;
        std::string& value = input == 0 ? moved.E : input == 1 ? moved.Phi0 : moved.Dv;
        value = CsvNumber(std::strtod(value.c_str(), nullptr) + factors[k] * h);
        const std::vector<std::string> located =
            mode == "half-sum" ? std::vector<std::string>{"--located"} : std::vector<std::string>{};
        const TProgramResult run = RunProgram(With(OrbitArguments(moved, mode), located));
        EXPECT_EQ(run.Status, 0) << run.Err;
        shifted[k] = curve == "located_time" ? DaysOf(run.Out, "located") : CurvesOf(run.Out)[curve];
    }
    std::size_t count = shifted[0].size();
    for (const std::vector<double>& run : shifted)
        count = std::min(count, run.size());
    std::vector<double> difference(count);
    for (std::size_t i = 0; i < count; ++i)
        difference[i] = scale * ((shifted[0][i] - shifted[3][i]) + 8.0 * (shifted[2][i] - shifted[1][i])) / (12.0 * h);
    return difference;
}

// The largest difference of `written` from `difference`, relative to the
// largest magnitude of `written`, over the points both have.
double RelativeDeviation(const std::vector<double>& written, const std::vector<double>& difference)
{
    double largest = 0.0;
    double deviation = 0.0;
    for (std::size_t i = 0; i < std::min(written.size(), difference.size()); ++i) {
        largest = std::max(largest, std::fabs(written[i]));
        deviation = std::max(deviation, std::fabs(written[i] - difference[i]));
    }
    return deviation / largest;
}

// The derivatives written agree with fourth-order central differences of
// the program's own curves at shifted inputs: the located half-sums, the
// located apsis times and the radius samples. The grid half-sums' do not:
// their apsis jumps a step where the inputs move it.
TEST(KestrovaRunSensitivity, DerivativesAgreeWithDifferencesOfItsCurves)
{
    struct TCase {
        TOrbit Orbit;
        double Shift[3];          // e, phi0, dv
        double HalfSumTolerance[3]; // relative to the largest derivative
        double TimeTolerance;
    };
    constexpr double kHalfSums = 2e-6;
    const TCase cases[] = {
        {kOrbits[0], {1e-4, 3e-2, 3e-2}, {kHalfSums, kHalfSums, kHalfSums}, 5e-6},
        {kOrbits[1], {3e-4, 3e-2, 3e-2}, {kHalfSums, kHalfSums, kHalfSums}, 5e-6},
        // The half-sum barely follows phi0 near pi: the located apsides'
        // jitter between shifted runs bounds what the differences tell
        // (measured at dt 10: 6.3e-6 and 7.1e-6 for the times by phi0 and dv).
        {kOrbits[2], {3e-5, 1e-2, 3e-2}, {4e-5, 2e-5, kHalfSums}, 1e-5},
        {kOrbits[3], {1e-4, 3e-2, 3e-2}, {kHalfSums, kHalfSums, kHalfSums}, 5e-6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Orbit.Name);
        const TProgramResult located =
            RunProgram(With(OrbitArguments(c.Orbit, "half-sum"), {"--located", "--sensitivity"}));
        ASSERT_EQ(located.Status, 0) << located.Err;
        const TProgramResult radius = RunProgram(With(OrbitArguments(c.Orbit, "axis-minus-radius"), {"--sensitivity"}));
        ASSERT_EQ(radius.Status, 0) << radius.Err;
        TCurves written = CurvesOf(located.Out);
        TCurves radiusWritten = CurvesOf(radius.Out);
        for (int input = 0; input < 3; ++input) {
            SCOPED_TRACE(kInputNames[input]);
            const double h = c.Shift[input];
            const std::string d = std::string("d_") + kInputNames[input];
            const std::vector<double> halfSums = CentralDifference(c.Orbit, "half-sum", input, h, "located");
            EXPECT_LT(RelativeDeviation(written["located_" + d], halfSums), c.HalfSumTolerance[input]);
            const std::vector<double> times = CentralDifference(c.Orbit, "half-sum", input, h, "located_time", 86400.0);
            EXPECT_LT(RelativeDeviation(written["located_time_" + d], times), c.TimeTolerance);
            if (c.HalfSumTolerance[input] == kHalfSums) {
                EXPECT_GT(RelativeDeviation(written[d], halfSums), 10.0 * kHalfSums);
            }
            const std::vector<double> samples = CentralDifference(c.Orbit, "axis-minus-radius", input, h, "run");
            EXPECT_LT(RelativeDeviation(radiusWritten[d], samples), 1e-7);
        }
    }
}

// The same seed gives the same bytes on one thread or eight, and from two parts joined.
TEST(KestrovaRunMonteCarlo, SameBytesHoweverShared)
{
    const std::vector<std::string> study = {"--monte-carlo", "13", "--seed", "20270104", "--sigma",
                                            "e=1e-4,phi0=0.01,dv=1,drift=0.05", "-s", "40", "--smooth"};
    const TProgramResult one = RunProgram(With(study, {"-j", "1"}));
    ASSERT_EQ(one.Status, 0) << one.Err;
    EXPECT_EQ(std::count(one.Out.begin(), one.Out.end(), '\n'), 14);
    EXPECT_NE(one.Out.find(",drift_factor\n"), std::string::npos);
    EXPECT_TRUE(RunProgram(With(study, {"-j", "8"})).Out == one.Out);
    const TProgramResult first = RunProgram(With(study, {"-j", "8", "--part", "1/2"}));
    const TProgramResult second = RunProgram(With(study, {"-j", "8", "--part", "2/2"}));
    ASSERT_EQ(second.Status, 0) << second.Err;
    EXPECT_TRUE(first.Out + second.Out.substr(second.Out.find('\n') + 1) == one.Out);
    // Another seed draws other inputs.
    std::vector<std::string> other = study;
    other[3] = "20270105";
    EXPECT_FALSE(RunProgram(other).Out == one.Out);

    const TScratchFolder folder;
    const TProgramResult resumed = RunProgram(With(study, {"--resume", "-o", folder / "runs.csv"}));
    ASSERT_EQ(resumed.Status, 0) << resumed.Err;
    EXPECT_TRUE(FileText(folder / "runs.csv") == one.Out);

    const std::vector<std::string> band = With(study, {"--band"});
    const TProgramResult bandOne = RunProgram(With(band, {"-j", "1"}));
    ASSERT_EQ(bandOne.Status, 0) << bandOne.Err;
    const TCurves percentiles = CurvesOf(bandOne.Out);
    for (const char* name : {"p2.5", "p50", "p97.5", "smoothed_p2.5", "smoothed_p50", "smoothed_p97.5"})
        EXPECT_EQ(percentiles.count(name), 1U) << name;
    for (std::size_t i = 0; i < percentiles.at("p50").size(); ++i) {
        EXPECT_LE(percentiles.at("p2.5")[i], percentiles.at("p50")[i]);
        EXPECT_LE(percentiles.at("p50")[i], percentiles.at("p97.5")[i]);
    }
    EXPECT_TRUE(RunProgram(With(band, {"-j", "8"})).Out == bandOne.Out);
}

TEST(KestrovaRunSensitivity, RefusedTexts)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--sigma", "x=1"}, "'--sigma': неизвестный вход 'x' (e, phi0, dv или drift)"},
        {{"--sigma", "e=1e-4,eccentricity=2e-4"}, "'--sigma': вход 'e' задан дважды"},
        {{"--sigma", ""}, "'--sigma': нет значения"},
        {{"--sigma", "dv=-1"}, "'--sigma': сигма входа 'dv' '-1' отрицательна"},
        {{"--sigma", "phi0=nan"}, "'--sigma': сигма входа 'phi0' 'nan' — не конечное число"},
        {{"--sigma", "angle=inf"}, "'--sigma': сигма входа 'angle' 'inf' — не конечное число"},
        {{"--monte-carlo", "5", "--sigma", "e=1"}, "'--monte-carlo' — нужен --seed S: зерно розыгрыша"},
        {{"--monte-carlo", "5", "--seed", "1"}, "'--monte-carlo' — нужен --sigma: разброс входов"},
        {{"--monte-carlo", "0", "--seed", "1", "--sigma", "e=1"},
         "'--monte-carlo': '0' — ожидается целое число прогонов от 1"},
        {{"--monte-carlo", "3", "--seed", "-1", "--sigma", "e=1"},
         "'--seed': '-1' — ожидается целое от 0 до 18446744073709551615"},
        {{"--band"}, "'--band' — только с --monte-carlo N"},
        {{"--seed", "3"}, "'--seed' — только с --monte-carlo N"},
        {{"--monte-carlo", "3", "--seed", "1", "--sigma", "e=1", "--band", "--part", "1/2"},
         "'--band' — не вместе с --part и --resume: процентили берутся по всем прогонам"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        const TScratchFolder folder;
        const TProgramResult result = RunProgram(With({"--output", folder / "out.csv"}, k.arguments));
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: " + k.message + "\n");
        EXPECT_TRUE(folder.Names().empty());
    }
}

} // namespace
