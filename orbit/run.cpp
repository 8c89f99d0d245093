#include "orbit/run.h"

#include "orbit/errors.h"
#include "orbit/float_faults.h"
#include "orbit/integrate_loop.h"
#include "orbit/located_apsis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

const char* const StepNotPositiveMessage = "Шаг интегрирования должен быть положительным";

namespace {

constexpr std::int32_t kLastStepIndex = std::numeric_limits<std::int32_t>::max();

// Whether the counter reaches the end time with a positive step `dt`: t at
// the last index it holds, rounded as a step rounds it, is past the end
// time; beyond the double range it certainly is.
bool CounterReachesEnd(double dt)
{
    const long double lastTime = static_cast<long double>(kLastStepIndex) * dt;
    return lastTime > static_cast<long double>(std::numeric_limits<double>::max())
           || static_cast<double>(lastTime) > RunEndTime;
}

} // namespace

double SmallestStep()
{
    fpfault::TFpuSession fpu;
    double smallest = RunEndTime / kLastStepIndex;
    while (!CounterReachesEnd(smallest))
        smallest = std::nextafter(smallest, std::numeric_limits<double>::infinity());
    while (CounterReachesEnd(std::nextafter(smallest, 0.0)))
        smallest = std::nextafter(smallest, 0.0);
    return smallest;
}

std::string StepTooSmallMessage()
{
    const double smallest = SmallestStep();
    // Up in the fifth significant digit, so that the number shown is accepted.
    const double unit = std::pow(10.0, std::floor(std::log10(smallest)) - 4.0);
    char text[32];
    for (double shown = std::ceil(smallest / unit) * unit;; shown += unit) {
        std::snprintf(text, sizeof text, "%.5g", shown);
        if (std::strtod(text, nullptr) >= smallest)
            break;
    }
    std::string number = text;
    for (char& c : number) {
        if (c == '.')
            c = ',';
    }
    return "Шаг интегрирования слишком мал: счётчик шагов переполнится до конца расчёта; "
           "наименьший допустимый шаг " + number + " с";
}

void RefuseEndlessStep(double dt)
{
    // The limit is found in the run's own precision, whatever the caller's.
    fpfault::TFpuSession fpu;
    if (!(dt > 0.0))
        throw TStepRefused(StepNotPositiveMessage);
    if (!CounterReachesEnd(dt))
        throw TStepRefused(StepTooSmallMessage());
}

bool RunCalculation(const TOrbitInputs& inputs, TPointSeries& series1, const TRunProgress& progress)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    return RunFromStart(inputs, constants, start, series1, progress);
}

namespace {

// The two sampling rules of the run, side by side. Each sees the state
// before a step and the step's result, and appends the points it finds.

// pmAxisMinusRadius: a - r' after the step where K dt equals 1000 s.
class TRadiusSampler {
public:
    TRadiusSampler(long double semiMajorAxis, long double step, TPointSeries& series)
        : a_(semiMajorAxis), dt_(step), series_(series) {}

    bool Done() const { return false; }

    void operator()(std::int32_t, const TOrbitState&, const TStepResult& step)
    {
        // Exact equality on purpose: a step that never lands K dt on
        // 1000 s in extended precision gives no samples at all.
        if (static_cast<long double>(sampleCounter_) * dt_ == SampleInterval) {
            series_.Append(step.Days, static_cast<double>(a_ - step.State.Radius));
            sampleCounter_ = 0;
        } else {
            sampleCounter_ = sampleCounter_ + 1;
        }
    }

private:
    long double a_;
    long double dt_;
    TPointSeries& series_;
    std::int32_t sampleCounter_ = 1; // K
};

// pmHalfSumOfApsides and pmAxisMinusHalfSum: at each apsis, the half-sum of
// its radius and the previous apsis's (a minus it in the second mode).
class TApsisSampler {
public:
    TApsisSampler(const TOrbitInputs& inputs, const TRunConstants& constants, double startRadius,
                  TPointSeries& series)
        : a_(constants.SemiMajorAxis), dt_(inputs.Step), secondsPerDay_(constants.SecondsPerDay),
          halfSum_(inputs.Mode == pmHalfSumOfApsides), series_(series), prevApsisRadius_(startRadius) {}

    bool Done() const { return false; }

    void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStepResult& step)
    {
        const double r = before.Radius;
        const double rNew = step.State.Radius;
        // The radius changed against the expected sign (a NaN fails too):
        // the previous step ended at an apsis.
        const long double change = (static_cast<long double>(rNew) - r) * apsisSign_;
        if (!(change >= 0.0L)) {
            const double apsisRadius = r;
            const long double halfSum = (static_cast<long double>(prevApsisRadius_) + apsisRadius) / 2.0L;
            const double y = halfSum_ ? static_cast<double>(halfSum) : static_cast<double>(a_ - halfSum);
            const double apsisTime = static_cast<double>(static_cast<long double>(stepIndex - 1) * dt_);
            const double x = static_cast<double>(apsisTime / static_cast<long double>(secondsPerDay_));
            series_.Append(x, y);
            apsisSign_ = -apsisSign_;
            prevApsisRadius_ = apsisRadius;
        }
    }

private:
    long double a_;
    long double dt_;
    double secondsPerDay_;
    bool halfSum_;
    TPointSeries& series_;
    double prevApsisRadius_;      // rp: r0 stands in before the first apsis
    std::int32_t apsisSign_ = +1; // S: +1 while the radius is expected to grow
};

// Two observers of one loop, told of each step in turn.
template <class First, class Second>
class TBothObservers {
public:
    TBothObservers(First& first, Second& second) : first_(first), second_(second) {}

    bool Done() const { return first_.Done() || second_.Done(); }

    void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStepResult& step)
    {
        first_(stepIndex, before, step);
        second_(stepIndex, before, step);
    }

private:
    First& first_;
    Second& second_;
};

} // namespace

bool RunFromStart(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                  TPointSeries& series1, const TRunProgress& progress)
{
    // The samplers take the inputs into extended precision: under the run's
    // environment, so that a signalling NaN cannot trap before the step is refused.
    fpfault::TFpuSession fpu;
    bool whole = false;
    if (inputs.Mode == pmAxisMinusRadius) {
        TRadiusSampler sampler(constants.SemiMajorAxis, inputs.Step, series1);
        whole = IntegrateLoop(inputs, constants, start.State, sampler, progress);
    } else {
        TApsisSampler sampler(inputs, constants, start.State.Radius, series1);
        whole = IntegrateLoop(inputs, constants, start.State, sampler, progress);
    }
    return whole && inputs.Mode == pmHalfSumOfApsides;
}

bool RunFromStartLocating(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                          TPointSeries& series1, std::vector<TLocatedApsis>& located, const TRunProgress& progress)
{
    if (inputs.Mode == pmAxisMinusRadius)
        return RunFromStart(inputs, constants, start, series1, progress);
    fpfault::TFpuSession fpu;
    TApsisSampler sampler(inputs, constants, start.State.Radius, series1);
    TApsisLocator locator(inputs.Step, start.State, located);
    TBothObservers<TApsisSampler, TApsisLocator> both(sampler, locator);
    const bool whole = IntegrateLoop(inputs, constants, start.State, both, progress);
    return whole && inputs.Mode == pmHalfSumOfApsides;
}
