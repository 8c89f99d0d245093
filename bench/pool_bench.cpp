// Parallel efficiency of the run pool: a sweep of 4 runs per core at the
// defaults (the starting angle swept), one run after another on this
// thread, then on the pool with every core and with half of them.
// Efficiency = serial time / (parallel time x workers). Each is the
// fastest of a few repetitions, since other programs only ever add time.
// The mean time of a run as its own thread measured it tells a pool that
// waits (runs as fast, wall time longer) from a machine that slows down
// under load (runs slower: clock, shared caches, the hypervisor, other
// programs); "workers busy" is the share of the workers' wall time spent
// inside runs.
//
// Usage: pool_bench [cores [repetitions]]    (default: every core, 3)

#include "jobs/run_pool.h"
#include "jobs/sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

struct TTiming {
    double WallSeconds = 0.0;
    double MeanRunSeconds = 0.0;
};

double Since(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

TTiming Serial(const TSweep& sweep, std::size_t runs)
{
    double runSeconds = 0.0;
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t index = 0; index < runs; ++index)
        runSeconds += RecordRun(SweepRunInputs(sweep, index)).Seconds;
    return TTiming{Since(began), runSeconds / static_cast<double>(runs)};
}

TTiming Pooled(const TSweep& sweep, std::size_t runs, unsigned workers)
{
    double runSeconds = 0.0;
    const std::atomic<bool> stop{false};
    const auto began = std::chrono::steady_clock::now();
    RunPool(0, runs, [&sweep](std::size_t index) { return SweepRunInputs(sweep, index); },
            TPoolSettings{workers, TDeliveryOrder::Index, 0},
            [&runSeconds](std::size_t, TRunRecord&& record) { runSeconds += record.Seconds; }, stop);
    return TTiming{Since(began), runSeconds / static_cast<double>(runs)};
}

TTiming Fastest(int repetitions, const std::function<TTiming()>& measure)
{
    TTiming best = measure();
    for (int k = 1; k < repetitions; ++k) {
        const TTiming timing = measure();
        if (timing.WallSeconds < best.WallSeconds)
            best = timing;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned cores = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : DefaultWorkerCount();
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
    if (cores < 1 || repetitions < 1) {
        std::fprintf(stderr, "usage: pool_bench [cores [repetitions]]\n");
        return 2;
    }
    const std::size_t runs = 4 * static_cast<std::size_t>(cores);
    TSweep sweep;
    sweep.Base = TOrbitInputs{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};
    sweep.Axes = {{TSweepInput::Angle, 0.0, 6.2832, runs}};

    std::printf("%zu runs at the defaults, %u cores, fastest of %d\n", runs, cores, repetitions);
    const TTiming serial = Fastest(repetitions, [&] { return Serial(sweep, runs); });
    std::printf("one after another: %7.3f s, %.3f s a run\n", serial.WallSeconds, serial.MeanRunSeconds);
    for (const unsigned workers : {cores, cores / 2}) {
        if (workers < 1)
            continue;
        const TTiming pooled = Fastest(repetitions, [&] { return Pooled(sweep, runs, workers); });
        const double efficiency = serial.WallSeconds / (pooled.WallSeconds * workers);
        const double busy = pooled.MeanRunSeconds * static_cast<double>(runs) / (pooled.WallSeconds * workers);
        std::printf("pool of %2u:        %7.3f s, %.3f s a run, efficiency %.3f (workers busy %.3f)\n", workers,
                    pooled.WallSeconds, pooled.MeanRunSeconds, efficiency, busy);
    }
    return 0;
}
