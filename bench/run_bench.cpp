// Times whole calculation runs at the defaults, and a baseline: the same
// steps with the C library's long-double sinl, cosl, tanl and atan2l in
// place of the processor's own instructions. Each run's time is also
// reported as a ratio to the baseline ("vs_baseline").

#include "orbit/integrator.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/step_formulas.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace baseline {

// long double whose transcendental functions come from the C library.
struct TLibmExtended {
    long double Value;
    TLibmExtended(long double value) : Value(value) {}
};
using L = TLibmExtended;
inline L operator+(L a, L b) { return a.Value + b.Value; }
inline L operator-(L a, L b) { return a.Value - b.Value; }
inline L operator*(L a, L b) { return a.Value * b.Value; }
inline L operator/(L a, L b) { return a.Value / b.Value; }
inline L Sin(L x) { return sinl(x.Value); }
inline L Tan(L x) { return tanl(x.Value); }
inline L ArcTan(L y) { return atan2l(y.Value, 1.0L); }
inline L Sqrt(L x) { return sqrtl(x.Value); }
inline void SinCos(L x, L& sine, L& cosine)
{
    sine = sinl(x.Value);
    cosine = cosl(x.Value);
}
inline double Stored(L x) { return static_cast<double>(x.Value); }

} // namespace baseline

namespace {

TOrbitInputs Defaults(TPlotMode mode, bool driftOn)
{
    return TOrbitInputs{0.005, 2.0, 1.57, 0.0, driftOn, mode};
}

// The baseline's steps over a whole run; the sampling is left out, it costs
// next to nothing beside the steps.
TOrbitState BaselineRun(const TOrbitInputs& inputs)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    TOrbitState state = InitialState(inputs, constants).State;
    for (std::int32_t i = 1;; ++i) {
        const TStepResult step = StepFormulas<baseline::TLibmExtended>(state, inputs, constants, i, true);
        state = step.State;
        if (step.Time > RunEndTime)
            break;
    }
    return state;
}

double SecondsOf(void (*work)())
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BaselineSeconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, SecondsOf([] { benchmark::DoNotOptimize(BaselineRun(Defaults(pmHalfSumOfApsides, true))); }));
        return best;
    }();
    return seconds;
}

void BM_Baseline(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineRun(Defaults(pmHalfSumOfApsides, true)));
}

void BM_Run(benchmark::State& state, TPlotMode mode, bool driftOn, bool withProgress)
{
    const TOrbitInputs inputs = Defaults(mode, driftOn);
    double lastShare = 0.0;
    TRunProgress progress;
    if (withProgress)
        progress = [&lastShare](double share) {
            lastShare = share;
            return true;
        };
    double best = 1e9;
    for (auto _ : state) {
        TMemorySeries series1;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RunCalculation(inputs, series1, progress));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["points"] = series1.Count();
    }
    state.counters["vs_baseline"] = best / BaselineSeconds();
}

// The same half-sum run, its apsides also located between steps, and the
// plain run beside it: the least of the iterations of each, and their ratio.
void BM_RunLocating(benchmark::State& state)
{
    const TOrbitInputs inputs = Defaults(pmHalfSumOfApsides, true);
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    double best = 1e9;
    double plain = 1e9;
    for (auto _ : state) {
        TMemorySeries series1;
        std::vector<TLocatedApsis> located;
        auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RunFromStartLocating(inputs, constants, start, series1, located));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        TMemorySeries alone;
        began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RunFromStart(inputs, constants, start, alone));
        plain = std::min(plain, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        state.counters["located"] = static_cast<double>(located.size());
    }
    state.counters["vs_plain_run"] = best / plain;
}

} // namespace

BENCHMARK(BM_RunLocating)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Run, half_sum, pmHalfSumOfApsides, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Run, axis_minus_radius, pmAxisMinusRadius, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Run, axis_minus_half_sum, pmAxisMinusHalfSum, true, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Run, half_sum_drift_off, pmHalfSumOfApsides, false, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Run, half_sum_with_progress, pmHalfSumOfApsides, true, true)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
