// Parallel efficiency of the run pool: a sweep of 4 runs per core at the
// defaults (the starting angle swept), once one run after another on this
// thread and once on the pool with every core, then with half of them.
// Efficiency = serial time / (parallel time x workers). The mean time of a
// run as its own thread measured it tells a pool that waits (runs as fast,
// wall time longer) from a machine that slows down under load (runs
// slower: clock, shared caches, the hypervisor, other programs); "workers
// busy" is the share of the workers' wall time spent inside runs.
//
// Usage: pool_bench [cores]    (default: every core)

#include "jobs/run_pool.h"
#include "jobs/sweep.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv)
{
    const unsigned cores = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : CoreCount();
    if (cores < 1) {
        std::fprintf(stderr, "usage: pool_bench [cores]\n");
        return 2;
    }
    const std::size_t runs = 4 * static_cast<std::size_t>(cores);
    TSweep sweep;
    sweep.Base = TOrbitInputs{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};
    sweep.Axes = {{TSweepInput::Angle, 0.0, 6.2832, runs}};

    std::printf("%zu runs at the defaults, %u cores\n", runs, cores);
    const TTiming serial = Serial(sweep, runs);
    std::printf("one after another: %7.3f s, %.3f s a run\n", serial.WallSeconds, serial.MeanRunSeconds);
    for (const unsigned workers : {cores, cores / 2}) {
        if (workers < 1)
            continue;
        // The same runs, each worker taking its share: 4 x cores / workers runs each.
        const TTiming pooled = Pooled(sweep, runs, workers);
        const double efficiency = serial.WallSeconds / (pooled.WallSeconds * workers);
        // The share of the workers' wall time spent inside runs.
        const double busy = pooled.MeanRunSeconds * static_cast<double>(runs) / (pooled.WallSeconds * workers);
        std::printf("pool of %2u:        %7.3f s, %.3f s a run, efficiency %.3f (workers busy %.3f)\n", workers,
                    pooled.WallSeconds, pooled.MeanRunSeconds, efficiency, busy);
    }
    return 0;
}
