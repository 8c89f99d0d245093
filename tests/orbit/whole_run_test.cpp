// Whole runs pinned bit for bit: a change to the step's evaluation order
// that moves only the last bits of a point shows here.

#include "orbit/run.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TPinnedRun {
    TPlotMode Mode = pmHalfSumOfApsides;
    double Step = 0.0;
    std::vector<TChartPoint> Points;
};

double HexDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<TPinnedRun> ReadPinnedRuns()
{
    const std::map<std::string, TPlotMode> modes = {{"axis-minus-half-sum", pmAxisMinusHalfSum},
                                                    {"axis-minus-radius", pmAxisMinusRadius},
                                                    {"half-sum", pmHalfSumOfApsides}};
    std::ifstream file(KESTROVA_ORBIT_TEST_DATA "/whole_runs.txt");
    std::vector<TPinnedRun> runs;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string word, mode, step;
        std::size_t count = 0;
        fields >> word >> mode >> step >> count;
        TPinnedRun run;
        run.Mode = modes.at(mode);
        run.Step = HexDouble(step);
        for (std::size_t k = 0; k < count && std::getline(file, line); ++k) {
            std::istringstream point(line);
            std::string x, y;
            point >> x >> y;
            run.Points.push_back({HexDouble(x), HexDouble(y)});
        }
        runs.push_back(run);
    }
    return runs;
}

TEST(WholeRun, EveryPointOfThePinnedRunsBitForBit)
{
    const std::vector<TPinnedRun> runs = ReadPinnedRuns();
    ASSERT_EQ(runs.size(), 6u) << "the data file is missing or cut short";
    for (const TPinnedRun& pinned : runs) {
        SCOPED_TRACE("mode " + std::to_string(pinned.Mode) + ", dt " + std::to_string(pinned.Step));
        TOrbitInputs inputs = DefaultInputs(pinned.Mode);
        inputs.Step = pinned.Step;
        TMemorySeries series;
        RunCalculation(inputs, series);
        ASSERT_EQ(series.Points().size(), pinned.Points.size());
        std::size_t differing = 0;
        for (std::size_t k = 0; k < pinned.Points.size(); ++k) {
            if (!SameBits(series.Points()[k], pinned.Points[k]))
                ++differing;
        }
        EXPECT_EQ(differing, 0u) << "points not the same bits";
    }
}

} // namespace
