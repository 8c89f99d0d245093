#pragma once

// The one integrate loop of the scheme: it takes step after step from a
// start state and hands each to an observer, which applies a sampling rule.
// The end test, the progress report and the clearing of flags the report
// may raise live here only.

#include "orbit/float_faults.h"
#include "orbit/integrator.h"
#include "orbit/run.h"
#include "orbit/types.h"

#include <cstdint>

// Integrates from `start` (the state at t = 0) until the first step ending
// after RunEndTime, or until `observer` has seen all it wants. The observer
// is a template so that its call inlines into the loop; it provides
//   bool Done() const: asked before each step, true ends the loop there;
//   void operator()(std::int32_t stepIndex, const TOrbitState& before,
//                   const TStepResult& step): after each step.
// Refuses the step as RefuseEndlessStep does and lets arithmetic faults
// through as TFloatFault. Returns false when `progress` stopped the run.
template <class Observer>
bool IntegrateLoop(const TOrbitInputs& inputs, const TRunConstants& constants, const TOrbitState& start,
                   Observer& observer, const TRunProgress& progress)
{
    // Set explicitly: a worker thread may carry whatever its last job left.
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(inputs.Step);

    TOrbitState state = start;
    for (std::int32_t stepIndex = 1; !observer.Done(); ++stepIndex) {
        const TStepResult step = IntegrateStep(state, inputs, constants, stepIndex);
        observer(stepIndex, state, step);
        state = step.State;
        if (step.Time > RunEndTime)
            break;
        if (progress && stepIndex % kStepsPerProgressReport == 0) {
            const bool goOn = progress(step.Time / RunEndTime);
            // Flags the progress report raised are not the run's faults.
            fpfault::ClearTrapped();
            if (!goOn)
                return false;
        }
    }
    return true;
}
