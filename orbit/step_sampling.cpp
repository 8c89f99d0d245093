#include "orbit/step_sampling.h"

#include "orbit/float_faults.h"

#include <cmath>
#include <cstdint>

std::vector<std::int32_t> RadiusSampleSteps(double dt)
{
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(dt);
    std::vector<std::int32_t> steps;
    const long double stepLength = dt;
    // K dt grows with K, so only the whole numbers next to 1000 / dt can land on it.
    const long double nearest = std::round(static_cast<long double>(SampleInterval) / stepLength);
    std::int32_t first = 0;
    for (long double k = nearest - 1.0L; k <= nearest + 1.0L; k += 1.0L) {
        if (k >= 1.0L && k * stepLength == SampleInterval) {
            first = static_cast<std::int32_t>(k);
            break;
        }
    }
    if (first == 0)
        return steps;
    // Step I is taken while the step before it ended no later than the end time.
    for (long double index = first;; index += static_cast<long double>(first) + 1.0L) {
        const double previousTime = static_cast<double>((index - 1.0L) * stepLength);
        if (previousTime > RunEndTime || index > static_cast<long double>(INT32_MAX))
            break;
        steps.push_back(static_cast<std::int32_t>(index));
    }
    return steps;
}

bool RunSampledAtSteps(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                       const std::vector<std::int32_t>& stepIndices, TPointSeries& series1,
                       const TRunProgress& progress)
{
    // Set explicitly: a worker thread may carry whatever its last job left.
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(inputs.Step);

    const long double a = constants.SemiMajorAxis;
    TOrbitState state = start.State;
    auto next = stepIndices.begin();
    for (std::int32_t stepIndex = 1; next != stepIndices.end(); ++stepIndex) {
        const TStepResult step = IntegrateStep(state, inputs, constants, stepIndex);
        if (stepIndex == *next) {
            series1.Append(step.Days, static_cast<double>(a - step.State.Radius));
            ++next;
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
    return true;
}
