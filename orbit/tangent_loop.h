#pragma once

// The integrate loop of the scheme with the derivatives carried along: the
// twin of IntegrateLoop that takes TangentStep where that takes
// IntegrateStep. The end test, the progress report and the refusal of a
// step are IntegrateLoop's, so both take the very same steps.

#include "orbit/float_faults.h"
#include "orbit/integrator.h"
#include "orbit/run.h"
#include "orbit/tangent_step.h"
#include "orbit/types.h"

#include <cstdint>
#include <utility>

// As IntegrateLoop, from `start` with derivatives `startTangents`; the
// observer provides
//   bool Done() const;
//   void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStateTangents& beforeTangents,
//                   const TStepResult& step, const TStateTangents& stepTangents).
template <class Observer>
bool TangentLoop(const TOrbitInputs& inputs, const TRunConstants& constants, const TOrbitState& start,
                 const TStateTangents& startTangents, Observer& observer, const TRunProgress& progress)
{
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(inputs.Step);

    TOrbitState state = start;
    // Two sets of derivatives taken in turn, the old and the new, not copied.
    TStateTangents buffers[2] = {startTangents, {}};
    TStateTangents* tangents = &buffers[0];
    TStateTangents* next = &buffers[1];
    for (std::int32_t stepIndex = 1; !observer.Done(); ++stepIndex) {
        const TStepResult step = TangentStep(state, *tangents, inputs, constants, stepIndex, *next);
        observer(stepIndex, state, *tangents, step, *next);
        state = step.State;
        std::swap(tangents, next);
        if (step.Time > RunEndTime)
            break;
        if (progress && stepIndex % kStepsPerProgressReport == 0) {
            const bool goOn = progress(step.Time / RunEndTime);
            fpfault::ClearTrapped();
            if (!goOn)
                return false;
        }
    }
    return true;
}
