// The derivative pass against a plain run at the defaults (dt 2, drift on):
// the two alternate, five times each, and the least time of each is shown
// with their ratio; then the largest derivative of each curve by each
// input. A plain program, run by hand on an idle machine.

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/sensitivity_run.h"
#include "orbit/turn_tangents.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

template <class F>
double SecondsOf(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The largest magnitude of each input's derivative over the points of a curve.
struct TLargest {
    double By[kSensitivityInputs] = {0.0, 0.0, 0.0, 0.0};
    void Take(const TTangents& t)
    {
        for (int i = 0; i < kSensitivityInputs; ++i)
            By[i] = std::max(By[i], std::fabs(t.By[i]));
    }
};

void PrintLargest(const char* curve, const TLargest& largest)
{
    std::printf("%-30s %12.4g %12.4g %12.4g %12.4g\n", curve, largest.By[0], largest.By[1], largest.By[2],
                largest.By[3]);
}

void PrintLargestDerivatives(const TOrbitInputs& inputs)
{
    TSensitivityRecord record;
    RunSensitivities(inputs, record);
    TLargest samples, grid, located, times;
    for (const TSampleSensitivity& sample : record.RadiusSamples)
        samples.Take(sample.Tangents);
    TTangents previous = record.Start.RadiusTangents;
    for (const TApsisSensitivity& apsis : record.Apsides) {
        grid.Take(apsis.HalfSumTangents);
        const TLocatedTangents vertex = ParabolaVertexTangents(apsis.Around, inputs.Step);
        located.Take(0.5 * (previous + vertex.Radius));
        times.Take(vertex.Time);
        previous = vertex.Radius;
    }
    std::printf("largest derivative by          %12s %12s %12s %12s\n", "e", "phi0", "dv", "D d/dD");
    PrintLargest("radius samples a - r, m", samples);
    PrintLargest("grid half-sums, m", grid);
    PrintLargest("located half-sums, m", located);
    PrintLargest("located apsis times, s", times);
}

} // namespace

int main()
{
    const TOrbitInputs defaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};
    double plainBest = 1e9;
    double tangentBest = 1e9;
    std::size_t points = 0;
    for (int round = 0; round < 5; ++round) {
        plainBest = std::min(plainBest, SecondsOf([&] {
            TMemorySeries series;
            RunCalculation(defaults, series);
            points += series.Points().size();
        }));
        tangentBest = std::min(tangentBest, SecondsOf([&] {
            TSensitivityRecord record;
            RunSensitivities(defaults, record);
            points += record.Apsides.size();
        }));
    }
    std::printf("plain run         %.4f s\n", plainBest);
    std::printf("with derivatives  %.4f s\n", tangentBest);
    std::printf("ratio             %.3f (points seen %zu)\n", tangentBest / plainBest, points);
    PrintLargestDerivatives(defaults);
    return 0;
}
