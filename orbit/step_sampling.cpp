/*
 * Works out at which step indices a - r is to be read and runs the integration with a sampler that
 * reads it there. RadiusSampleSteps takes the first index from FirstRadiusSampleStep and spaces
 * the rest evenly up to the end time. RunSampledAtSteps walks such a list once, in ascending
 * order, while IntegrateLoop supplies the steps.
 */
#include "orbit/step_sampling.h"

#include "orbit/float_faults.h"
#include "orbit/integrate_loop.h"

#include <cmath>
#include <cstdint>

std::int32_t FirstRadiusSampleStep(double dt)
{
    if (!(dt > 0.0) || !std::isfinite(dt))
        return 0;
    fpfault::TFpuSession fpu;
    const long double stepLength = dt;
    // K dt grows with K, so only the whole numbers next to 1000 / dt can land on it.
    const long double nearest = std::round(static_cast<long double>(SampleInterval) / stepLength);
    // With dt = 2 the quotient is 500 and 500 * 2 hits 1000 exactly; with dt = 3 the candidates
    // 332 to 334 give 996, 999 and 1002, so the result is 0.
    for (int offset = -1; offset <= 1; ++offset) {
        const long double k = nearest + offset;
        // The range is tested before the cast, since a tiny dt can give a quotient beyond 32 bits.
        if (k >= 1.0L && k <= static_cast<long double>(INT32_MAX) && k * stepLength == SampleInterval)
            return static_cast<std::int32_t>(k);
    }
    return 0;
}

std::vector<std::int32_t> RadiusSampleSteps(double dt)
{
    fpfault::TFpuSession fpu;
    RefuseEndlessStep(dt);
    std::vector<std::int32_t> steps;
    const long double stepLength = dt;
    const std::int32_t first = FirstRadiusSampleStep(dt);
    if (first == 0)
        return steps;
    // Step I is taken while the step before it ended no later than the end time.
    for (long double index = first;; index += static_cast<long double>(first) + 1.0L) {
        // Narrowed to double as StepFormulas stores its time, so the end test compares the same
        // rounded value. For dt = 2 the indices run 500, 1001, 1502.
        const double previousTime = static_cast<double>((index - 1.0L) * stepLength);
        if (previousTime > RunEndTime || index > static_cast<long double>(INT32_MAX))
            break;
        steps.push_back(static_cast<std::int32_t>(index));
    }
    return steps;
}

namespace {

// a - r' after each listed step; done after the last one.
class TListedStepSampler {
public:
    TListedStepSampler(const std::vector<std::int32_t>& stepIndices, long double semiMajorAxis, TPointSeries& series)
        : next_(stepIndices.begin()), end_(stepIndices.end()), a_(semiMajorAxis), series_(series) {}

    bool Done() const { return next_ == end_; }

    void operator()(std::int32_t stepIndex, const TOrbitState&, const TStepResult& step)
    {
        // Reads *next_ without an end check, so it must not be called once Done() holds. An index
        // missed by the steps would block all later ones.
        if (stepIndex == *next_) {
            series_.Append(step.Days, static_cast<double>(a_ - step.State.Radius));
            ++next_;
        }
    }

private:
    std::vector<std::int32_t>::const_iterator next_;
    std::vector<std::int32_t>::const_iterator end_;
    long double a_;
    TPointSeries& series_;
};

} // namespace

bool RunSampledAtSteps(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                       const std::vector<std::int32_t>& stepIndices, TPointSeries& series1,
                       const TRunProgress& progress)
{
    TListedStepSampler sampler(stepIndices, constants.SemiMajorAxis, series1);
    return IntegrateLoop(inputs, constants, start.State, sampler, progress);
}
