// The derivative pass against a plain run at the defaults (dt 2, drift on):
// the two alternate, five times each, and the least time of each is shown
// with their ratio. A plain program, run by hand on an idle machine.

#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/sensitivity_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

template <class F>
double SecondsOf(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    return 0;
}
