/*
 * Runs an orbit together with shorter-step companions and a physical reference, and turns their
 * differences into the accuracy record kept beside the run. RecordRunWithAccuracy offers the dt/4
 * and dt/2 runs as side parts, does the main run and the reference itself, waits for the side
 * parts and hands the results to AccuracyBeside. From there StepErrorOf, StepErrorCheckOf and
 * ReferenceBeside each pair two curves point by point, then take differences and marks through
 * that pairing. Radius samples pair by index because the companions are sampled at the run's own
 * times; apsides pair by time and kind.
 */
#include "jobs/accuracy_run.h"

#include "jobs/apsis_pairing.h"
#include "jobs/side_part.h"
#include "jobs/smoothed_curve.h"
#include "jobs/step_error.h"
#include "orbit/float_faults.h"
#include "orbit/step_sampling.h"
#include "text/accuracy_summary.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The run's radius samples' step indices, multiplied by `divisor` for a step that much shorter.
std::vector<std::int32_t> MultipliedSampleSteps(double dt, int divisor)
{
    // Step 10 of the run falls at the same time as step 40 of a run at dt/4, so the scaled indices
    // keep both runs' samples at common times.
    std::vector<std::int32_t> multiplied;
    for (const std::int32_t step : RadiusSampleSteps(dt)) {
        // Widened to 64 bits before multiplying, since the product can exceed the 32-bit counter:
        // step 600000000 times 4 is 2400000000, above 2147483647.
        const std::int64_t times = divisor * static_cast<std::int64_t>(step);
        // Beyond the counter the shorter run is refused anyway.
        if (times > std::numeric_limits<std::int32_t>::max())
            break;
        multiplied.push_back(static_cast<std::int32_t>(times));
    }
    return multiplied;
}

// The radius-mode companion at dt / divisor, its failures caught into the record.
TRunRecord RadiusCompanion(const TOrbitInputs& inputs, int divisor, const TRunProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    record.Inputs.Step = inputs.Step / divisor;
    // Declared outside the guarded call, so the points found before a fault or a stop still reach
    // the record.
    TMemorySeries points;
    const TRunEnd end = CaughtOutcome([&] {
        // The sample steps come from the run's own step, not from the shortened one in the record.
        // Taking them from the shortened step would break the pairing by index, which relies on
        // equal sample times.
        const std::vector<std::int32_t> steps = MultipliedSampleSteps(inputs.Step, divisor);
        const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        const TInitialState start = InitialState(record.Inputs, constants);
        TRunEnd whole;
        whole.Outcome = RunSampledAtSteps(record.Inputs, constants, start, steps, points, progress)
                            ? TRunOutcome::Finished
                            : TRunOutcome::Stopped;
        return whole;
    });
    record.Outcome = end.Outcome;
    record.Message = end.Message;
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
    // Placed after the switch so that the function returns a value on each path; the half-sum mode
    // arrives here through its break.
    return TReferenceSampling::HalfSum;
}

// The run's points with the reference's (its kinds in `kinds`), paired as the mode samples them.
TPairing PairWithReference(const TRunRecord& run, const std::vector<TChartPoint>& runPoints, std::size_t kindOffset,
                           const std::vector<TChartPoint>& reference, const std::vector<bool>& kinds)
{
    // Index pairing holds because the reference is sampled at the run's own radius sample times,
    // which ReferenceInputsOf supplies.
    if (run.Inputs.Mode == pmAxisMinusRadius)
        return PairByIndex(runPoints, reference);
    // The run's kinds are derived from the number of points and the offset alone, while the
    // reference carries a kind for each of its points.
    return PairApsidesAcrossTurns(runPoints, RunApsisKinds(runPoints.size(), kindOffset), reference, kinds,
                                  QuarterPeriodDays(run.Inputs));
}

// Two runs of one orbit at different steps, paired as the mode samples them.
TPairing PairRuns(const TOrbitInputs& inputs, const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                  std::size_t kindOffset)
{
    // The offset is 0 for raw points and 1 for smoothed ones. Smoothing drops the first and the
    // last point, so smoothed point 0 stands for raw point 1 and must take that point's kind.
    if (inputs.Mode == pmAxisMinusRadius)
        return PairByIndex(own, other);
    return PairApsides(own, RunApsisKinds(own.size(), kindOffset), other, RunApsisKinds(other.size(), kindOffset),
                       QuarterPeriodDays(inputs));
}

// The marks of a run's own points: none in the radius mode, which samples
// no apsides; a half-sum that pairs no revolution's apsides, or one of a
// fading apsis (from the located radii, where the record has them).
std::vector<bool> RunMarks(const TRunRecord& run)
{
    if (run.Inputs.Mode == pmAxisMinusRadius)
        return std::vector<bool>(run.Points.size());
    // The unpaired half-sums are found first because the search for fading apsides takes them as
    // input. A record without a located radius for each point keeps just these marks.
    std::vector<bool> marks = UnpairedHalfSums(run.Points, QuarterPeriodDays(run.Inputs));
    if (run.Located.size() != run.Points.size())
        return marks;
    std::vector<long double> radii;
    for (const TLocatedApsis& apsis : run.Located)
        radii.push_back(apsis.R);
    const std::vector<bool> fading = FadingApsides(ApsisEccentricities(radii, run.StartRadius), marks);
    for (std::size_t k = 0; k < marks.size(); ++k)
        marks[k] = marks[k] || fading[k];
    return marks;
}

// The marks of the reference's points: a fading apsis by its osculating
// eccentricity, or a half-sum that pairs no revolution's apsides.
std::vector<bool> ReferenceMarks(const TOrbitInputs& inputs, const TReferenceResult& reference)
{
    // Starts with one false per point, so the radius mode still returns a list as long as the
    // points.
    std::vector<bool> marks(reference.Points.size());
    if (inputs.Mode == pmAxisMinusRadius)
        return marks;
    std::vector<TChartPoint> apsides;
    std::vector<double> eccentricities;
    for (const TReferencePoint& point : reference.Points) {
        apsides.push_back({point.Days, point.Metres});
        eccentricities.push_back(point.Eccentricity);
    }
    // The same two tests as in RunMarks, except that the eccentricities come with the reference's
    // points instead of being worked out from radii.
    marks = UnpairedHalfSums(apsides, QuarterPeriodDays(inputs));
    const std::vector<bool> fading = FadingApsides(eccentricities, marks);
    for (std::size_t k = 0; k < marks.size(); ++k)
        marks[k] = marks[k] || fading[k];
    return marks;
}

// max |own - other| over the pairs; none without a pair.
std::optional<double> LargestDifference(const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                                        const TPairing& pairing)
{
    // A NaN is the largest: a ratio that hid it would mislead.
    return LargestMagnitude(Differences(own, other, pairing));
}

// max|y(dt) - y(dt/2)| / max|y(dt/2) - y(dt/4)|; none where either has no
// pair or the second is 0.
std::optional<double> ShrinkRatio(const TOrbitInputs& inputs, const std::vector<TChartPoint>& run,
                                  const std::vector<TChartPoint>& half, const std::vector<TChartPoint>& quarter,
                                  std::size_t kindOffset)
{
    // For an error of C dt the first difference is C dt/2 and the second C dt/4, so their ratio is
    // 2. The two pairings are made separately, and the maxima may come from different points.
    const std::optional<double> first = LargestDifference(run, half, PairRuns(inputs, run, half, kindOffset));
    const std::optional<double> second =
        LargestDifference(half, quarter, PairRuns(inputs, half, quarter, kindOffset));
    // Only an exact zero is turned away. A NaN on either side passes into the ratio, which then
    // counts as outside the first-order range when the figures are made.
    if (!first || !second || *second == 0.0)
        return std::nullopt;
    return *first / *second;
}

TRunRecord CompanionAt(const TOrbitInputs& inputs, int divisor, const TRunProgress& progress)
{
    // The radius mode needs samples at the run's times, so it takes its own path. Apsides are
    // paired by time afterwards, so an ordinary run at the shorter step serves them.
    if (inputs.Mode == pmAxisMinusRadius)
        return RadiusCompanion(inputs, divisor, progress);
    TOrbitInputs shorter = inputs;
    shorter.Step = inputs.Step / divisor;
    return RecordRun(shorter, progress);
}

} // namespace

// The dt/2 run behind the step-error estimate: a step of 1000 s is run again at 500 s.
TRunRecord CompanionRecord(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    return CompanionAt(inputs, 2, progress);
}

// The dt/4 run, used only to check the estimate: a step of 1000 s is run again at 250 s.
TRunRecord ErrorCheckRecord(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    return CompanionAt(inputs, 4, progress);
}

TReferenceInputs ReferenceInputsOf(const TOrbitInputs& inputs)
{
    TReferenceInputs reference;
    reference.Eccentricity = inputs.Eccentricity;
    reference.VelocityIncrement = inputs.VelocityIncrement;
    reference.StartAngle = inputs.StartAngle;
    reference.DriftOn = inputs.DriftOn;
    reference.Sampling = SamplingOf(inputs.Mode);
    // Only the radius mode prescribes sample times; in the apsis modes SampleSeconds stays empty.
    if (inputs.Mode == pmAxisMinusRadius) {
        fpfault::TFpuSession fpu;
        // The session opens before the products are formed and lasts through the loop. Each
        // product is taken in long double and rounded to double once: index 864 at 1000 s gives
        // 864000 s.
        const long double dt = inputs.Step;
        // t = I dt, rounded as a step rounds it.
        for (const std::int32_t step : RadiusSampleSteps(inputs.Step))
            reference.SampleSeconds.push_back(static_cast<double>(static_cast<long double>(step) * dt));
    }
    return reference;
}

// Halving the step halves a first-order error, so twice the difference between the runs estimates
// the whole error of the longer step. With 10 at dt and 6 at dt/2 the error is 2 (10 - 6) = 8 and
// the extrapolated limit 2 * 6 - 10 = 2, which is also 10 - 8. Located apsides are used only when
// both runs have them; otherwise the estimate falls back to the runs' own points.
TStepErrorRecord StepErrorOf(const TRunRecord& run, const TRunRecord& companion)
{
    fpfault::TFpuSession fpu;
    TStepErrorRecord error;
    error.CompanionOutcome = companion.Outcome;
    error.CompanionMessage = companion.Message;
    error.CompanionSeconds = companion.Seconds;
    // A point is marked where either run's half-sum pairs no revolution's apsides.
    const std::vector<bool> runMarks = RunMarks(run);
    const std::vector<bool> companionMarks = RunMarks(companion);
    const auto smoothed = SmoothedCurve(run);
    const auto companionSmoothed = SmoothedCurve(companion);
    const auto located = LocatedCurve(run);
    const auto companionLocated = LocatedCurve(companion);
    if (located && companionLocated) {
        // Apsides: paired at their located times, the estimate on located values.
        const TPairing raw = PairRuns(run.Inputs, *located, *companionLocated, 0);
        // The grid points are passed as well, because the estimate adds each point's distance from
        // its located apsis to the doubled difference of the located values.
        error.Raw = LocatedStepErrors(run.Points, *located, *companionLocated, raw);
        error.Extrapolated = Extrapolated(*located, *companionLocated, raw);
        error.Unpaired = raw.Unpaired;
        error.RawMarked = RecordedMarks(PairMarks(raw, runMarks, companionMarks));
        const auto smoothedLocated = SmoothedLocatedCurve(run);
        const auto companionSmoothedLocated = SmoothedLocatedCurve(companion);
        // All three curves are needed: the run's smoothed grid points to measure from, and a
        // located smoothed curve from each run to pair.
        if (smoothed && smoothedLocated && companionSmoothedLocated) {
            const TPairing pairs = PairRuns(run.Inputs, *smoothedLocated, *companionSmoothedLocated, 1);
            error.Smoothed = LocatedStepErrors(*smoothed, *smoothedLocated, *companionSmoothedLocated, pairs);
            error.SmoothedExtrapolated = Extrapolated(*smoothedLocated, *companionSmoothedLocated, pairs);
            // Added to the raw count, so a turn without a partner can count once among the raw
            // points and again among the smoothed ones.
            error.Unpaired += pairs.Unpaired;
            error.SmoothedMarked =
                RecordedMarks(PairMarks(pairs, SmoothedMarks(runMarks), SmoothedMarks(companionMarks)));
        }
        return error;
    }
    // The fallback pairs and subtracts the same points, and leaves the extrapolated curves unset.
    const TPairing raw = PairRuns(run.Inputs, run.Points, companion.Points, 0);
    error.Raw = DoubledDifferences(run.Points, companion.Points, raw);
    error.Unpaired = raw.Unpaired;
    error.RawMarked = RecordedMarks(PairMarks(raw, runMarks, companionMarks));
    if (smoothed && companionSmoothed) {
        const TPairing pairs = PairRuns(run.Inputs, *smoothed, *companionSmoothed, 1);
        error.Smoothed = DoubledDifferences(*smoothed, *companionSmoothed, pairs);
        error.Unpaired += pairs.Unpaired;
        error.SmoothedMarked =
            RecordedMarks(PairMarks(pairs, SmoothedMarks(runMarks), SmoothedMarks(companionMarks)));
    }
    return error;
}

// Compares how the difference shrinks from dt to dt/2 with how it shrinks from dt/2 to dt/4. The
// outcome, message and time are those of the dt/4 run, and they are kept even if no ratio can be
// formed.
TStepErrorCheck StepErrorCheckOf(const TRunRecord& run, const TRunRecord& companion, const TRunRecord& check)
{
    fpfault::TFpuSession fpu;
    TStepErrorCheck result;
    result.Outcome = check.Outcome;
    result.Message = check.Message;
    result.Seconds = check.Seconds;
    // Located apsides where all three runs have them, else their own points.
    const bool located = LocatedCurve(run) && LocatedCurve(companion) && LocatedCurve(check);
    // One choice of curve serves all three runs, so the ratio never mixes located apsides with
    // grid points. The points are wrapped in an optional so that both branches have one type.
    const auto curveOf = [located](const TRunRecord& record, bool smoothed) {
        return located ? (smoothed ? SmoothedLocatedCurve(record) : LocatedCurve(record))
                       : (smoothed ? SmoothedCurve(record) : std::optional<std::vector<TChartPoint>>(record.Points));
    };
    // The raw curves are dereferenced without a test: `located` is true only when all three exist,
    // and the other branch always holds a value. The temporaries live until the call ends, long
    // enough for its references.
    result.Ratio = ShrinkRatio(run.Inputs, *curveOf(run, false), *curveOf(companion, false), *curveOf(check, false), 0);
    const auto smoothed = curveOf(run, true);
    const auto companionSmoothed = curveOf(companion, true);
    const auto checkSmoothed = curveOf(check, true);
    // A smoothed curve can be missing although the raw ones exist, so here each is tested before
    // use.
    if (smoothed && companionSmoothed && checkSmoothed)
        result.SmoothedRatio = ShrinkRatio(run.Inputs, *smoothed, *companionSmoothed, *checkSmoothed, 1);
    return result;
}

// Deviations are run minus reference. Points of a reference that did not finish are still paired
// and compared, but the axis offset and slope are recorded only for a finished one.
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
    // Filled in step with beside.Points, so one index addresses a reference point and its kind.
    std::vector<bool> kinds;
    for (const TReferencePoint& point : reference.Points) {
        beside.Points.push_back({point.Days, point.Metres});
        kinds.push_back(point.Apocentre);
    }
    // Paired at the run's located apsis times where it has them: nearer the true turns than the grid's.
    const auto located = LocatedCurve(run);
    const TPairing raw = PairWithReference(run, located ? *located : run.Points, 0, beside.Points, kinds);
    // The pairing may rest on located times, but the values subtracted are the run's own points.
    // Its indices must therefore mean the same point in both curves, so a located curve has to
    // keep the order of run.Points.
    beside.Deviation = Differences(run.Points, beside.Points, raw);
    beside.Unpaired = raw.Unpaired;
    const std::vector<bool> runMarks = RunMarks(run);
    const std::vector<bool> referenceMarks = ReferenceMarks(run.Inputs, reference);
    beside.DeviationMarked = RecordedMarks(PairMarks(raw, runMarks, referenceMarks));

    // The reference is smoothed only when the run has a smoothed curve to set against it.
    const auto smoothed = SmoothedCurve(run);
    if (smoothed) {
        beside.Smoothed = SmoothedPoints(beside.Points);
        if (beside.Smoothed) {
            // A smoothed point stands at the raw point after it.
            const std::vector<bool> smoothedKinds(kinds.begin() + 1, kinds.end() - 1);
            // Located smoothed times are preferred for the pairing, with the smoothed grid points
            // as the fallback; the deviation below uses the grid points either way.
            const auto smoothedLocated = SmoothedLocatedCurve(run);
            const TPairing pairs = PairWithReference(run, smoothedLocated ? *smoothedLocated : *smoothed, 1,
                                                     *beside.Smoothed, smoothedKinds);
            beside.SmoothedDeviation = Differences(*smoothed, *beside.Smoothed, pairs);
            beside.Unpaired += pairs.Unpaired;
            beside.SmoothedDeviationMarked =
                RecordedMarks(PairMarks(pairs, SmoothedMarks(runMarks), SmoothedMarks(referenceMarks)));
        } else {
            // The reference gave no smoothed curve. Empty lists, rather than unset ones, record
            // that the comparison was due, and each smoothed run point counts as unpaired: 40 of
            // them add 40.
            beside.Smoothed = std::vector<TChartPoint>();
            beside.SmoothedDeviation = std::vector<TChartPoint>();
            beside.Unpaired += smoothed->size();
        }
    }
    return beside;
}

// A null pointer means that the part was not wanted or not computed, and its field stays unset.
// The check is stored inside the step error, so it is ignored without a companion.
TRunAccuracy AccuracyBeside(const TRunRecord& run, const TRunRecord* companion, const TReferenceResult* reference,
                            double referenceSeconds, const TRunRecord* check)
{
    TRunAccuracy accuracy;
    if (reference) {
        accuracy.Reference = ReferenceBeside(run, *reference);
        accuracy.Reference->Seconds = referenceSeconds;
    }
    if (companion) {
        accuracy.StepError = StepErrorOf(run, *companion);
        if (check)
            accuracy.StepError->Check = StepErrorCheckOf(run, *companion, *check);
    }
    return accuracy;
}

TRunRecord RecordRunWithAccuracy(const TOrbitInputs& inputs, const TAccuracyWanted& wanted,
                                 const TRunProgress& progress)
{
    // The longest part is offered first, so that a thread to spare takes it.
    const bool checked = wanted.StepError && wanted.ErrorCheck;
    // Both records are declared before the side parts that write to them by reference, so on
    // leaving the function the parts are destroyed first.
    TRunRecord check;
    TRunRecord companion;
    std::optional<TSidePart> checkPart;
    std::optional<TSidePart> companionPart;
    // The same progress callback goes to the side parts and to the main run, so it may be called
    // from more than one thread.
    if (checked)
        checkPart.emplace([&] { check = ErrorCheckRecord(inputs, progress); });
    if (wanted.StepError)
        companionPart.emplace([&] { companion = CompanionRecord(inputs, progress); });

    TRunRecord record = RecordRun(inputs, progress);
    std::optional<TReferenceResult> reference;
    double referenceSeconds = 0.0;
    // Computed on the calling thread, possibly while the side parts are still running. A run that
    // did not finish gets no reference.
    if (wanted.Reference && record.Outcome == TRunOutcome::Finished) {
        const auto began = std::chrono::steady_clock::now();
        reference = RunReference(ReferenceInputsOf(inputs));
        referenceSeconds = SecondsSince(began);
    }
    // Both parts must finish before `companion` and `check` are read below.
    if (companionPart)
        companionPart->Finish();
    if (checkPart)
        checkPart->Finish();
    // A companion cut short by a stop stops the run's record too.
    const bool companionStopped = (wanted.StepError && companion.Outcome == TRunOutcome::Stopped) ||
                                  (checked && check.Outcome == TRunOutcome::Stopped);
    // Only a finished outcome is replaced; a run that faulted or was refused keeps its own outcome
    // and message.
    if (companionStopped && record.Outcome == TRunOutcome::Finished)
        record.Outcome = TRunOutcome::Stopped;
    // Built even when nothing was wanted or the run was stopped; the record then holds whichever
    // parts exist, possibly none, and AccuracyFigures fills in only those.
    auto accuracy = std::make_shared<TRunAccuracy>(AccuracyBeside(record, wanted.StepError ? &companion : nullptr,
                                                                  reference ? &*reference : nullptr,
                                                                  referenceSeconds, checked ? &check : nullptr));
    record.Accuracy = std::move(accuracy);
    return record;
}
