/*
 * Integrates an orbit once while carrying the derivatives of its state, and collects radius
 * samples and apsides together, whatever plot mode the inputs name. RunSensitivities forms the
 * start values, resets the record and hands TangentLoop a sampler that is told of the steps. The
 * sampler writes straight into the caller's record, so points found before a stop or a thrown
 * fault stay there.
 */
#include "orbit/sensitivity_run.h"

#include "orbit/float_faults.h"
#include "orbit/integrator.h"
#include "orbit/tangent_loop.h"

#include <cstdint>

namespace {

TTurnState TurnStateOf(const TOrbitState& state, const TStateTangents& tangents)
{
    TTurnState turn;
    turn.Radius = state.Radius;
    turn.RadialSpeed = state.RadialSpeed;
    turn.RadiusTangents = tangents.Radius;
    turn.RadialSpeedTangents = tangents.RadialSpeed;
    return turn;
}

// The radius mode's and the apsis modes' sampling rules at once, each as
// the run's own samplers apply it, with the derivatives beside the values.
class TSensitivitySampler {
public:
    TSensitivitySampler(const TOrbitInputs& inputs, const TRunConstants& constants, TSensitivityRecord& record)
        : a_(constants.SemiMajorAxis), dt_(inputs.Step), secondsPerDay_(constants.SecondsPerDay), record_(record),
          prevApsisRadius_(record.Start.Radius), prevApsisTangents_(record.Start.RadiusTangents),
          stepBefore_(record.Start) {}

    bool Done() const { return false; }

    void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStateTangents& beforeTangents,
                    const TStepResult& step, const TStateTangents& stepTangents)
    {
        SampleRadius(stepIndex, step, stepTangents);
        SampleApsis(stepIndex, before, beforeTangents, step, stepTangents);
        // Must come after SampleApsis, which still needs the state at stepIndex - 2 as the left
        // neighbour of an apsis at stepIndex - 1.
        stepBefore_ = TurnStateOf(before, beforeTangents);
    }

private:
    void SampleRadius(std::int32_t stepIndex, const TStepResult& step, const TStateTangents& tangents)
    {
        // The counter starts at 1 but restarts at 0, so later samples lie one step further apart
        // than the first: with a step of 500 s they fall after steps 2, 5 and 8.
        if (static_cast<long double>(sampleCounter_) * dt_ == SampleInterval) {
            TSampleSensitivity sample;
            sample.StepIndex = stepIndex;
            sample.Days = step.Days;
            sample.Value = static_cast<double>(a_ - step.State.Radius);
            // The semi-major axis is a constant of the run, so the derivative of a - r is just
            // that of r negated.
            sample.Tangents = -1.0 * tangents.Radius;
            record_.RadiusSamples.push_back(sample);
            sampleCounter_ = 0;
        } else {
            sampleCounter_ = sampleCounter_ + 1;
        }
    }

    void SampleApsis(std::int32_t stepIndex, const TOrbitState& before, const TStateTangents& beforeTangents,
                     const TStepResult& step, const TStateTangents& stepTangents)
    {
        const double r = before.Radius;
        const double rNew = step.State.Radius;
        const long double change = (static_cast<long double>(rNew) - r) * apsisSign_;
        // Equal radii give 0 and are no turn, while a NaN fails the comparison and is recorded as
        // an apsis.
        if (change >= 0.0L)
            return;
        TApsisSensitivity apsis;
        apsis.StepIndex = stepIndex - 1;
        // Rounded to double before the division, as TApsisSampler does, so that the days agree bit
        // for bit.
        const double apsisTime = static_cast<double>(static_cast<long double>(stepIndex - 1) * dt_);
        apsis.Days = static_cast<double>(apsisTime / static_cast<long double>(secondsPerDay_));
        apsis.Radius = r;
        apsis.RadiusTangents = beforeTangents.Radius;
        apsis.HalfSum = static_cast<double>((static_cast<long double>(prevApsisRadius_) + r) / 2.0L);
        apsis.HalfSumTangents = 0.5 * (prevApsisTangents_ + beforeTangents.Radius);
        // At stepIndex 1 the apsis is the start itself, and Around[0] merely repeats the start
        // state.
        apsis.HasStepBefore = stepIndex >= 2;
        apsis.Around[0] = stepBefore_;
        apsis.Around[1] = TurnStateOf(before, beforeTangents);
        apsis.Around[2] = TurnStateOf(step.State, stepTangents);
        record_.Apsides.push_back(apsis);
        apsisSign_ = -apsisSign_;
        prevApsisRadius_ = r;
        prevApsisTangents_ = beforeTangents.Radius;
    }

    long double a_;
    long double dt_;
    double secondsPerDay_;
    TSensitivityRecord& record_;
    std::int32_t sampleCounter_ = 1;
    double prevApsisRadius_;
    TTangents prevApsisTangents_;
    std::int32_t apsisSign_ = +1;
    TTurnState stepBefore_; // the state one step before `before`
};

} // namespace

bool RunSensitivities(const TOrbitInputs& inputs, TSensitivityRecord& record, const TRunProgress& progress)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    const TStateTangents startTangents = StartTangents(inputs, constants);
    fpfault::TFpuSession fpu;
    record = TSensitivityRecord{};
    // Set before the sampler is built, since its constructor copies the start radius and tangents
    // as the first "previous apsis".
    record.Start = TurnStateOf(start.State, startTangents);
    TSensitivitySampler sampler(inputs, constants, record);
    return TangentLoop(inputs, constants, start.State, startTangents, sampler, progress);
}
