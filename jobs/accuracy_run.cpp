#include "jobs/accuracy_run.h"

#include "jobs/apsis_pairing.h"
#include "jobs/smoothed_curve.h"
#include "jobs/step_error.h"
#include "orbit/errors.h"
#include "orbit/float_faults.h"
#include "orbit/step_sampling.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The run's radius samples' step indices, doubled for a step of half the length.
std::vector<std::int32_t> DoubledSampleSteps(double dt)
{
    std::vector<std::int32_t> doubled;
    for (const std::int32_t step : RadiusSampleSteps(dt)) {
        const std::int64_t twice = 2 * static_cast<std::int64_t>(step);
        // Beyond the counter the run at dt/2 is refused anyway.
        if (twice > std::numeric_limits<std::int32_t>::max())
            break;
        doubled.push_back(static_cast<std::int32_t>(twice));
    }
    return doubled;
}

// The radius-mode companion, caught into a record as RecordRun does.
TRunRecord RadiusCompanion(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    record.Inputs.Step = inputs.Step / 2.0;
    TMemorySeries points;
    try {
        const std::vector<std::int32_t> steps = DoubledSampleSteps(inputs.Step);
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TInitialState start = InitialState(record.Inputs, constants);
        const bool whole = RunSampledAtSteps(record.Inputs, constants, start, steps, points, progress);
        record.Outcome = whole ? TRunOutcome::Finished : TRunOutcome::Stopped;
    } catch (const TStepRefused& refusal) {
        record.Outcome = TRunOutcome::Refused;
        record.Message = refusal.what();
    } catch (const TOrbitError& fault) {
        record.Outcome = TRunOutcome::Faulted;
        record.Message = fault.what();
    }
    record.Points = points.Points();
    record.Seconds = SecondsSince(began);
    return record;
}

TReferenceSampling SamplingOf(TPlotMode mode)
{
    switch (mode) {
    case pmAxisMinusHalfSum:
        return TReferenceSampling::AxisMinusHalfSum;
    case pmAxisMinusRadius:
        return TReferenceSampling::AxisMinusRadius;
    case pmHalfSumOfApsides:
        break;
    }
    return TReferenceSampling::HalfSum;
}

// The run's points with the reference's (its kinds in `kinds`), paired as the mode samples them.
TPairing PairWithReference(const TRunRecord& run, const std::vector<TChartPoint>& runPoints, std::size_t kindOffset,
                           const std::vector<TChartPoint>& reference, const std::vector<bool>& kinds)
{
    if (run.Inputs.Mode == pmAxisMinusRadius)
        return PairByIndex(runPoints, reference);
    return PairApsides(runPoints, RunApsisKinds(runPoints.size(), kindOffset), reference, kinds);
}

} // namespace

TRunRecord CompanionRecord(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    if (inputs.Mode == pmAxisMinusRadius)
        return RadiusCompanion(inputs, progress);
    TOrbitInputs half = inputs;
    half.Step = inputs.Step / 2.0;
    return RecordRun(half, progress);
}

TReferenceInputs ReferenceInputsOf(const TOrbitInputs& inputs)
{
    TReferenceInputs reference;
    reference.Eccentricity = inputs.Eccentricity;
    reference.VelocityIncrement = inputs.VelocityIncrement;
    reference.StartAngle = inputs.StartAngle;
    reference.DriftOn = inputs.DriftOn;
    reference.Sampling = SamplingOf(inputs.Mode);
    if (inputs.Mode == pmAxisMinusRadius) {
        fpfault::TFpuSession fpu;
        const long double dt = inputs.Step;
        // t = I dt, rounded as a step rounds it.
        for (const std::int32_t step : RadiusSampleSteps(inputs.Step))
            reference.SampleSeconds.push_back(static_cast<double>(static_cast<long double>(step) * dt));
    }
    return reference;
}

TStepErrorRecord StepErrorOf(const TRunRecord& run, const TRunRecord& companion)
{
    fpfault::TFpuSession fpu;
    TStepErrorRecord error;
    error.CompanionOutcome = companion.Outcome;
    error.CompanionMessage = companion.Message;
    error.CompanionSeconds = companion.Seconds;
    const bool radius = run.Inputs.Mode == pmAxisMinusRadius;
    const TPairing raw =
        radius ? PairByIndex(run.Points, companion.Points)
               : PairApsides(run.Points, RunApsisKinds(run.Points.size()), companion.Points,
                             RunApsisKinds(companion.Points.size()));
    error.Raw = DoubledDifferences(run.Points, companion.Points, raw);
    error.Unpaired = raw.Unpaired;
    const auto smoothed = SmoothedCurve(run);
    const auto companionSmoothed = SmoothedCurve(companion);
    if (smoothed && companionSmoothed) {
        const TPairing pairs = PairApsides(*smoothed, RunApsisKinds(smoothed->size(), 1), *companionSmoothed,
                                           RunApsisKinds(companionSmoothed->size(), 1));
        error.Smoothed = DoubledDifferences(*smoothed, *companionSmoothed, pairs);
        error.Unpaired += pairs.Unpaired;
    }
    return error;
}

TReferenceRecord ReferenceBeside(const TRunRecord& run, const TReferenceResult& reference)
{
    fpfault::TFpuSession fpu;
    TReferenceRecord beside;
    beside.Outcome = reference.Outcome;
    beside.Message = reference.Message;
    if (reference.Outcome == TReferenceOutcome::Finished) {
        const double axis = MakeRunConstants(run.Inputs.DriftOn).SemiMajorAxis;
        const double offset = reference.MeanOsculatingAxis - axis;
        beside.MeanAxisOffset = offset;
        beside.AxisSlope = reference.OsculatingAxisSlope;
    }
    std::vector<bool> kinds;
    for (const TReferencePoint& point : reference.Points) {
        beside.Points.push_back({point.Days, point.Metres});
        kinds.push_back(point.Apocentre);
    }
    const TPairing raw = PairWithReference(run, run.Points, 0, beside.Points, kinds);
    beside.Deviation = Differences(run.Points, beside.Points, raw);
    beside.Unpaired = raw.Unpaired;

    const auto smoothed = SmoothedCurve(run);
    if (smoothed) {
        beside.Smoothed = SmoothedPoints(beside.Points);
        if (beside.Smoothed) {
            // A smoothed point stands at the raw point after it.
            const std::vector<bool> smoothedKinds(kinds.begin() + 1, kinds.end() - 1);
            const TPairing pairs = PairWithReference(run, *smoothed, 1, *beside.Smoothed, smoothedKinds);
            beside.SmoothedDeviation = Differences(*smoothed, *beside.Smoothed, pairs);
            beside.Unpaired += pairs.Unpaired;
        } else {
            beside.Smoothed = std::vector<TChartPoint>();
            beside.SmoothedDeviation = std::vector<TChartPoint>();
            beside.Unpaired += smoothed->size();
        }
    }
    return beside;
}

TRunAccuracy AccuracyBeside(const TRunRecord& run, const TRunRecord* companion, const TReferenceResult* reference,
                            double referenceSeconds)
{
    TRunAccuracy accuracy;
    if (reference) {
        accuracy.Reference = ReferenceBeside(run, *reference);
        accuracy.Reference->Seconds = referenceSeconds;
    }
    if (companion)
        accuracy.StepError = StepErrorOf(run, *companion);
    return accuracy;
}

TRunRecord RecordRunWithAccuracy(const TOrbitInputs& inputs, const TAccuracyWanted& wanted,
                                 const TRunProgress& progress)
{
    TRunRecord companion;
    std::exception_ptr companionFailure;
    std::thread companionThread;
    const auto runCompanion = [&] {
        try {
            companion = CompanionRecord(inputs, progress);
        } catch (...) {
            companionFailure = std::current_exception();
        }
    };
    bool companionLater = false;
    if (wanted.StepError) {
        // Without a thread to spare (a process or memory limit), the
        // companion runs here after the run: slower, the same record.
        try {
            companionThread = std::thread(runCompanion);
        } catch (const std::system_error&) {
            companionLater = true;
        }
    }
    // Joined on every way out, also when this thread's part throws.
    struct TJoin {
        std::thread& Thread;
        ~TJoin()
        {
            if (Thread.joinable())
                Thread.join();
        }
    } join{companionThread};

    TRunRecord record = RecordRun(inputs, progress);
    std::optional<TReferenceResult> reference;
    double referenceSeconds = 0.0;
    if (wanted.Reference && record.Outcome == TRunOutcome::Finished) {
        const auto began = std::chrono::steady_clock::now();
        reference = RunReference(ReferenceInputsOf(inputs));
        referenceSeconds = SecondsSince(began);
    }
    if (companionThread.joinable())
        companionThread.join();
    if (companionLater)
        runCompanion();
    if (companionFailure)
        std::rethrow_exception(companionFailure);
    // A companion cut short by a stop stops the run's record too.
    if (wanted.StepError && companion.Outcome == TRunOutcome::Stopped && record.Outcome == TRunOutcome::Finished)
        record.Outcome = TRunOutcome::Stopped;
    auto accuracy = std::make_shared<TRunAccuracy>(AccuracyBeside(
        record, wanted.StepError ? &companion : nullptr, reference ? &*reference : nullptr, referenceSeconds));
    record.Accuracy = std::move(accuracy);
    return record;
}
