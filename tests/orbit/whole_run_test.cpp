// Whole runs pinned bit for bit: a change to the step's evaluation order
// that moves only the last bits of a point shows here.

#include "orbit/run.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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

// FNV-1a with 128 bits over the bytes of every point, X then Y, in order:
// one flipped bit anywhere gives another hash.
std::string PointsHash(const std::vector<TChartPoint>& points)
{
    using TWide = unsigned __int128;
    const TWide prime = (TWide(1) << 88) + 0x13B;
    TWide hash = (TWide(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
    for (const TChartPoint& point : points) {
        unsigned char bytes[2 * sizeof(double)];
        std::memcpy(bytes, &point.X, sizeof(double));
        std::memcpy(bytes + sizeof(double), &point.Y, sizeof(double));
        for (const unsigned char byte : bytes) {
            hash ^= byte;
            hash *= prime;
        }
    }
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash >> 64),
                  static_cast<unsigned long long>(hash));
    return text;
}

TEST(WholeRun, PointsHashTellsEveryBit)
{
    const std::vector<TChartPoint> points = {{1.0, 2.0}, {3.0, -0.0}};
    std::vector<TChartPoint> flipped = points;
    flipped[1].Y = 0.0; // only the sign bit differs
    EXPECT_EQ(PointsHash({}), "6c62272e07bb014262b821756295c58d"); // the offset basis
    EXPECT_NE(PointsHash(points), PointsHash(flipped));
    EXPECT_NE(PointsHash(points), PointsHash({points[1], points[0]}));
}

// Whole runs across the inputs' ranges, each pinned by the number of its
// points and their hash. The steps that are not powers of two matter: a
// regrouping of a product with dt can leave the runs at 2 and 2.5 s as they
// are and move the last bits of a few runs at other steps.
TEST(WholeRun, RunsAcrossTheInputsKeepTheirBits)
{
    struct TCase {
        TOrbitInputs Inputs;
        std::size_t Count;
        const char* Hash;
    };
    const TCase cases[] = {
        // e, dt, phi0, dV, drift, mode
        {{0.0, 0.5, 0.0, 0.0, false, pmAxisMinusRadius}, 2361, "7b4e8d5cdf5b0916dffb6f143488e371"},
        {{0.02, 0.75, 1.0, -5.0, true, pmHalfSumOfApsides}, 109, "c5c51f1a1c84ff6bf44cb03e9237be0c"},
        {{0.05, 1.0, 6.0, -200.0, true, pmAxisMinusRadius}, 2360, "7e0f614f277938f56bbafe2841689285"},
        {{0.4, 1.5, 0.3, -20.0, true, pmHalfSumOfApsides}, 111, "b8d8220befba03389b5fac1947ad7c85"},
        {{0.35, 2.5, 1.2, -100.0, false, pmAxisMinusRadius}, 2357, "08bba1f96479700254384a3761107d7a"},
        {{0.1, 3.0, 0.5, 10.0, true, pmAxisMinusHalfSum}, 108, "0e2e644a8caeb18478f4d34fba364d63"},
        {{0.15, 4.0, 5.5, 2.5, false, pmAxisMinusHalfSum}, 109, "17e56f84ae80be573edd410649f03979"},
        {{0.005, 5.0, 1.57, 0.0, true, pmAxisMinusRadius}, 2351, "d150f20792488c2e703ad499e28bf92d"},
        {{0.3, 7.0, 2.0, -50.0, false, pmHalfSumOfApsides}, 115, "c176f2281633d7b4f30fa7330af11d0f"},
        {{0.005, 8.0, 1.57, 0.0, false, pmAxisMinusHalfSum}, 109, "ad22b80062a86370afa21959eda74a98"},
        {{0.25, 10.0, 0.8, -0.5, true, pmHalfSumOfApsides}, 109, "3462129bf1af60640b9b3c54b7154bbb"},
        {{0.5, 13.0, 4.0, 100.0, true, pmAxisMinusHalfSum}, 94, "0d3c257fb09aac205cb5ee3790187aa3"},
        {{0.45, 20.0, 2.5, 50.0, true, pmAxisMinusRadius}, 2316, "388645f7d02c915c22a04d2712825243"},
        {{0.2, 40.0, 3.0, 30.0, false, pmAxisMinusRadius}, 2272, "962a42bcd7cf80ec61f1bd24cace2381"},
        // (g / Vt) dt for (g dt) / Vt moves r first at step 146148 and 165649.
        {{0.005, 13.0, 1.0, 40.0, true, pmHalfSumOfApsides}, 105, "67f91db4454191f819b813d177a20822"},
        {{0.1, 13.0, 1.0, -30.0, true, pmAxisMinusHalfSum}, 112, "3b85179dd833dd5ff7b15b32d340e3ee"},
    };
    constexpr std::size_t kCases = sizeof cases / sizeof cases[0];
    // The runs are independent; each thread sets up its own arithmetic.
    std::vector<TMemorySeries> series(kCases);
    std::vector<std::string> failures(kCases);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < kCases; ++k) {
        threads.emplace_back([&, k] {
            try {
                RunCalculation(cases[k].Inputs, series[k]);
            } catch (const std::exception& error) {
                failures[k] = error.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t k = 0; k < kCases; ++k) {
        const TOrbitInputs& in = cases[k].Inputs;
        SCOPED_TRACE("e " + std::to_string(in.Eccentricity) + ", dt " + std::to_string(in.Step) + ", phi0 " +
                     std::to_string(in.StartAngle) + ", dV " + std::to_string(in.VelocityIncrement) + ", drift " +
                     std::to_string(in.DriftOn) + ", mode " + std::to_string(in.Mode));
        EXPECT_EQ(failures[k], "");
        EXPECT_EQ(series[k].Points().size(), cases[k].Count);
        EXPECT_EQ(PointsHash(series[k].Points()), cases[k].Hash);
    }
}

} // namespace
