#include "orbit/run.h"

#include "orbit/errors.h"
#include "orbit/float_faults.h"
#include "orbit/integrator.h"

#include <cstdint>
#include <limits>

const char* const StepNotPositiveMessage = "Шаг интегрирования должен быть положительным";
const char* const StepTooSmallMessage =
    "Шаг интегрирования слишком мал: счётчик шагов переполнится до конца расчёта";

namespace {

constexpr std::int32_t kLastStepIndex = std::numeric_limits<std::int32_t>::max();

} // namespace

void RefuseEndlessStep(double dt)
{
    if (!(dt > 0.0))
        throw TStepRefused(StepNotPositiveMessage);
    // t at the last index the counter holds, rounded as a step rounds it;
    // beyond the double range it is certainly past the end.
    const long double lastTime = static_cast<long double>(kLastStepIndex) * dt;
    const bool reachesEnd = lastTime > static_cast<long double>(std::numeric_limits<double>::max())
                            || static_cast<double>(lastTime) > RunEndTime;
    if (!reachesEnd)
        throw TStepRefused(StepTooSmallMessage);
}

bool RunCalculation(const TOrbitInputs& inputs, TPointSeries& series1, const TRunProgress& progress)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    return RunFromStart(inputs, constants, start, series1, progress);
}

bool RunFromStart(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                  TPointSeries& series1, const TRunProgress& progress)
{
    // Set explicitly: a worker thread may carry whatever its last job left.
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(inputs.Step);

    const long double a = constants.SemiMajorAxis;
    const long double dt = inputs.Step;

    TOrbitState state = start.State;
    double prevApsisRadius = state.Radius; // rp: r0 stands in before the first apsis
    std::int32_t sampleCounter = 1;        // K
    std::int32_t apsisSign = +1;           // S: +1 while the radius is expected to grow

    for (std::int32_t stepIndex = 1;; ++stepIndex) {
        const TStepResult step = IntegrateStep(state, inputs, constants, stepIndex);
        const double r = state.Radius;
        const double rNew = step.State.Radius;

        switch (inputs.Mode) {
        case pmAxisMinusRadius:
            // Exact equality on purpose: a step that never lands K dt on
            // 1000 s in extended precision gives no samples at all.
            if (static_cast<long double>(sampleCounter) * dt == SampleInterval) {
                series1.Append(step.Days, static_cast<double>(a - rNew));
                sampleCounter = 0;
            } else {
                sampleCounter = sampleCounter + 1;
            }
            break;
        case pmAxisMinusHalfSum:
        case pmHalfSumOfApsides: {
            // The radius changed against the expected sign (a NaN fails too):
            // the previous step ended at an apsis.
            const long double change = (static_cast<long double>(rNew) - r) * apsisSign;
            if (!(change >= 0.0L)) {
                const double apsisRadius = r;
                const long double halfSum = (static_cast<long double>(prevApsisRadius) + apsisRadius) / 2.0L;
                const double y = inputs.Mode == pmHalfSumOfApsides ? static_cast<double>(halfSum)
                                                                   : static_cast<double>(a - halfSum);
                const double apsisTime = static_cast<double>(static_cast<long double>(stepIndex - 1) * dt);
                const double x = static_cast<double>(apsisTime / static_cast<long double>(constants.SecondsPerDay));
                series1.Append(x, y);
                apsisSign = -apsisSign;
                prevApsisRadius = apsisRadius;
            }
            break;
        }
        }

        state = step.State;
        if (step.Time > RunEndTime)
            break;
        if (progress && stepIndex % kStepsPerProgressReport == 0) {
            const bool goOn = progress(step.Time / RunEndTime);
            // Flags the observer raised are not the run's faults.
            fpfault::ClearTrapped();
            if (!goOn)
                return false;
        }
    }
    return inputs.Mode == pmHalfSumOfApsides;
}
