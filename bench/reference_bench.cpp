// Times the physical reference at the defaults (e 0.005, phi0 1.57, dV 0,
// drift on) in the half-sum and the radius sampling, against one default
// run of the scheme ("vs_run"), and measures its own error: the largest
// departure of its points from the same integration at an eighth of the
// step ("max_dev_m").

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "physics/reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

template <typename TWork>
double SecondsOf(TWork work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of three default scheme runs.
double RunSeconds()
{
    static const double seconds = [] {
        const TOrbitInputs inputs{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, SecondsOf([&] {
                TMemorySeries series1;
                benchmark::DoNotOptimize(RunCalculation(inputs, series1));
            }));
        return best;
    }();
    return seconds;
}

TReferenceInputs Defaults(TReferenceSampling sampling)
{
    TReferenceInputs in;
    in.Eccentricity = 0.005;
    in.StartAngle = 1.57;
    in.DriftOn = true;
    in.Sampling = sampling;
    // The scheme's radius samples at its 2-s step: 1000, 2002, 3004, ... s.
    for (double t = 1000.0; t <= 2363050.0; t += 1002.0)
        in.SampleSeconds.push_back(t);
    return in;
}

double MaxDeviation(const TReferenceResult& coarse, const TReferenceResult& fine)
{
    if (coarse.Points.size() != fine.Points.size())
        return NAN;
    double largest = 0.0;
    for (std::size_t i = 0; i < coarse.Points.size(); ++i)
        largest = std::max(largest, std::fabs(coarse.Points[i].Metres - fine.Points[i].Metres));
    return largest;
}

void BM_Reference(benchmark::State& state, TReferenceSampling sampling)
{
    const TReferenceInputs inputs = Defaults(sampling);
    TReferenceResult result;
    double best = 1e9;
    for (auto _ : state)
        best = std::min(best, SecondsOf([&] { result = RunReference(inputs); }));
    state.counters["points"] = static_cast<double>(result.Points.size());
    state.counters["vs_run"] = best / RunSeconds();
    state.counters["max_dev_m"] = MaxDeviation(result, RunReferenceRefined(inputs, 8));
}

} // namespace

BENCHMARK_CAPTURE(BM_Reference, half_sum, TReferenceSampling::HalfSum)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Reference, axis_minus_radius, TReferenceSampling::AxisMinusRadius)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK_MAIN();
