/*
 * Runs the scheme with its derivatives alongside, rebuilds the ordinary record from what that pass
 * kept, and derives curves, bands and a warning text from the two. RecordRunWithSensitivities has
 * to come first, since the functions that read derivatives from a record give empty results when
 * it holds no pass. The curve functions after them work on plain lists of tangents and do not know
 * the mode. An undefined derivative travels as NaN until a later step drops, counts or reports it.
 * RecordRunWithDriftFactor stands apart and stores no derivatives.
 */
#include "jobs/sensitivity_record.h"

#include "jobs/smoothed_curve.h"
#include "jobs/uncertainty_band.h"
#include "orbit/errors.h"
#include "orbit/float_faults.h"
#include "orbit/integrator.h"
#include "orbit/located_apsis.h"
#include "orbit/turn_tangents.h"
#include "text/point_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// The record's points in its mode from the derivative pass, formed as the
// run's own samplers form them: the half-sum in extended precision from the
// two apsis radii, a minus it rounded once.
std::vector<TChartPoint> PointsOf(const TOrbitInputs& inputs, const TSensitivityRecord& pass)
{
    fpfault::TFpuSession fpu;
    std::vector<TChartPoint> points;
    if (inputs.Mode == pmAxisMinusRadius) {
        points.reserve(pass.RadiusSamples.size());
        for (const TSampleSensitivity& sample : pass.RadiusSamples)
            points.push_back({sample.Days, sample.Value});
        return points;
    }
    const long double a = MakeRunConstants(inputs.DriftOn).SemiMajorAxis;
    // The first half-sum pairs the start radius with the first apsis, so there is one point per
    // apsis. A start of 7000 and apsides of 7200 and 7010 give half-sums of 7100 and 7105; with a
    // = 7110 the other mode gives 10 and 5.
    double previous = pass.Start.Radius;
    points.reserve(pass.Apsides.size());
    for (const TApsisSensitivity& apsis : pass.Apsides) {
        const long double halfSum = (static_cast<long double>(previous) + apsis.Radius) / 2.0L;
        const double y = inputs.Mode == pmHalfSumOfApsides ? static_cast<double>(halfSum)
                                                           : static_cast<double>(a - halfSum);
        points.push_back({apsis.Days, y});
        previous = apsis.Radius;
    }
    return points;
}

// The located apsides of the half-sum modes from the states the pass kept
// around each turn, by the locator's own formula.
std::vector<TLocatedApsis> LocatedOf(const TOrbitInputs& inputs, const TSensitivityRecord& pass)
{
    fpfault::TFpuSession fpu;
    std::vector<TLocatedApsis> located;
    if (inputs.Mode == pmAxisMinusRadius)
        return located;
    const long double dt = inputs.Step;
    located.reserve(pass.Apsides.size());
    for (const TApsisSensitivity& apsis : pass.Apsides) {
        // The time is the step index times the step, not a running sum, so rounding does not build
        // up. LocatedTangents repeats this product to recognise an apsis left on the grid, so the
        // two must stay the same.
        const long double tAt = static_cast<long double>(apsis.StepIndex) * dt;
        // Without a step before it there are no three radii to put a parabola through, so the
        // apsis keeps its grid time and radius.
        if (!apsis.HasStepBefore)
            located.push_back({static_cast<double>(tAt), apsis.Radius});
        else
            located.push_back(ApsisFromThreeRadii(tAt, dt, apsis.Around[0].Radius, apsis.Around[1].Radius,
                                                  apsis.Around[2].Radius));
    }
    return located;
}

} // namespace

TRunRecord RecordRunWithSensitivities(const TOrbitInputs& inputs, const TRunProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    auto pass = std::make_shared<TSensitivityRecord>();
    bool stopped = false;
    const TRunProgress watched = [&](double share) {
        stopped = progress && !progress(share);
        return !stopped;
    };
    try {
        const bool whole = RunSensitivities(inputs, *pass, watched);
        record.Outcome = stopped ? TRunOutcome::Stopped : TRunOutcome::Finished;
        // The other two modes stay false even after a whole run.
        record.SmoothingAllowed = whole && inputs.Mode == pmHalfSumOfApsides;
    } catch (const TStepRefused& refusal) {
        record.Outcome = TRunOutcome::Refused;
        record.Message = refusal.what();
    } catch (const TOrbitError& fault) {
        record.Outcome = TRunOutcome::Faulted;
        record.Message = fault.what();
    }
    // Outside the try, so a stopped, refused or faulted run still gets the points and apsides the
    // pass holds by then.
    record.Points = PointsOf(inputs, *pass);
    record.Located = LocatedOf(inputs, *pass);
    record.StartRadius = pass->Start.Radius;
    // Moved last, because the lines above still read through `pass`, which is null afterwards.
    record.Sensitivities = std::move(pass);
    record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return record;
}

TRunRecord RecordRunWithDriftFactor(const TOrbitInputs& inputs, double driftFactor, const TRunProgress& progress)
{
    // The exact comparison is enough: DrawnInputs gives 1.0 + 0 * z, exactly 1, when the drift has
    // no sigma.
    if (driftFactor == 1.0)
        return RecordRun(inputs, progress);
    const auto began = std::chrono::steady_clock::now();
    TRunRecord record;
    record.Inputs = inputs;
    record.DriftFactor = driftFactor;
    TMemorySeries points;
    try {
        TRunConstants constants = MakeRunConstants(inputs.DriftOn);
        // Scaled before the start values are formed, so they and the steps use the same drift
        // amplitude.
        constants.DriftAmplitude = constants.DriftAmplitude * driftFactor;
        const TInitialState start = InitialState(inputs, constants);
        const TRunEnd end = RunFromStartToEnd(inputs, constants, start, points, progress);
        record.Outcome = end.Outcome;
        record.Message = end.Message;
        record.SmoothingAllowed = end.SmoothingAllowed;
    } catch (const TOrbitError& fault) {
        // Reached by faults in the constants or start values; those of the stepping come back
        // inside `end`.
        record.Outcome = TRunOutcome::Faulted;
        record.Message = fault.what();
    }
    record.Points = points.Points();
    record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return record;
}

TCurveTangents RunCurveTangents(const TRunRecord& record)
{
    TCurveTangents curve;
    if (!record.Sensitivities)
        return curve;
    const TSensitivityRecord& pass = *record.Sensitivities;
    if (record.Inputs.Mode == pmAxisMinusRadius) {
        for (const TSampleSensitivity& sample : pass.RadiusSamples) {
            curve.Days.push_back(sample.Days);
            curve.Of.push_back(sample.Tangents);
        }
        return curve;
    }
    // The constants depend on DriftOn alone, so a is fixed with respect to the four inputs and the
    // derivative of a minus the half-sum is just the negated one.
    const double sign = record.Inputs.Mode == pmHalfSumOfApsides ? 1.0 : -1.0;
    for (const TApsisSensitivity& apsis : pass.Apsides) {
        curve.Days.push_back(apsis.Days);
        curve.Of.push_back(sign * apsis.HalfSumTangents);
    }
    return curve;
}

TLocatedCurveTangents LocatedTangents(const TRunRecord& record)
{
    TLocatedCurveTangents located;
    if (!record.Sensitivities || record.Inputs.Mode == pmAxisMinusRadius)
        return located;
    const TSensitivityRecord& pass = *record.Sensitivities;
    const std::size_t n = std::min(pass.Apsides.size(), record.Located.size());
    const double secondsPerDay = MakeRunConstants(record.Inputs.DriftOn).SecondsPerDay;
    const double sign = record.Inputs.Mode == pmHalfSumOfApsides ? 1.0 : -1.0;
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    // The located curve's own days; the grid times in the run's precision.
    const std::optional<std::vector<TChartPoint>> curve = LocatedCurve(record);
    fpfault::TFpuSession fpu;
    TTangents previous = pass.Start.RadiusTangents;
    for (std::size_t i = 0; i < n; ++i) {
        const TApsisSensitivity& apsis = pass.Apsides[i];
        const TLocatedApsis& at = record.Located[i];
        TLocatedTangents d;
        // The start apsis takes its grid derivatives, a located one those of the parabola's
        // vertex. Between them, exact equality of both radius and time picks out an apsis the
        // locator did not move; testing one alone could catch a vertex that merely shares that
        // value.
        if (!apsis.HasStepBefore) {
            d.Radius = apsis.RadiusTangents;
        } else if (at.R == static_cast<long double>(apsis.Radius) &&
                   at.T == static_cast<double>(static_cast<long double>(apsis.StepIndex) * record.Inputs.Step)) {
            // Left on the grid: the located apsis does not follow the inputs smoothly here.
            for (int k = 0; k < kSensitivityInputs; ++k)
                d.Radius.By[k] = d.Time.By[k] = undefined;
        } else {
            d = ParabolaVertexTangents(apsis.Around, record.Inputs.Step);
        }
        const double days = curve ? (*curve)[i].X : at.T / secondsPerDay;
        located.HalfSums.Days.push_back(days);
        located.HalfSums.Of.push_back(sign * (0.5 * (previous + d.Radius)));
        located.Times.Days.push_back(days);
        located.Times.Of.push_back(d.Time);
        // A NaN is carried on too: an apsis without derivatives spoils its own half-sum and the
        // next one, but only its own entry in Times.
        previous = d.Radius;
    }
    return located;
}

std::optional<TCurveTangents> SmoothedTangents(const TCurveTangents& tangents)
{
    const std::size_t n = tangents.Of.size();
    // Each result needs a neighbour on both sides, so n points give n - 2 and the two ends drop
    // out.
    if (n < 3)
        return std::nullopt;
    TCurveTangents smoothed;
    for (std::size_t j = 1; j + 1 < n; ++j) {
        // The weights 1/4, 1/2, 1/4 in the smoothing's own order of operations.
        smoothed.Days.push_back(tangents.Days[j]);
        // Derivatives 1, 3, 2 give 0.5 * (0.5 * (2 + 1) + 3) = 2.25. A NaN spreads to each result
        // that uses it, up to three.
        smoothed.Of.push_back(0.5 * (0.5 * (tangents.Of[j + 1] + tangents.Of[j - 1]) + tangents.Of[j]));
    }
    return smoothed;
}

std::vector<TChartPoint> DerivativeCurve(const TCurveTangents& tangents, TSensitivityInput input)
{
    std::vector<TChartPoint> curve;
    curve.reserve(tangents.Of.size());
    for (std::size_t i = 0; i < tangents.Of.size(); ++i) {
        if (std::isfinite(tangents.Of[i].By[input]))
            curve.push_back({tangents.Days[i], tangents.Of[i].By[input]});
    }
    return curve;
}

std::optional<double> LargestDerivative(const TCurveTangents& tangents, TSensitivityInput input)
{
    std::optional<double> largest;
    for (const TTangents& point : tangents.Of) {
        const double magnitude = std::fabs(point.By[input]);
        // A NaN stays the answer once met: the largest of such a curve is not known.
        if (largest && std::isnan(*largest))
            break;
        // The isnan test is needed because a comparison with NaN is false and would skip it.
        // Magnitudes 2, NaN, 5 give NaN, not 5.
        if (!largest || std::isnan(magnitude) || magnitude > *largest)
            largest = magnitude;
    }
    return largest;
}

TSigmaBand LinearSigmaBand(const std::vector<TChartPoint>& points, const TCurveTangents& tangents,
                           const TInputSigmas& sigmas)
{
    TSigmaBand band;
    const std::size_t n = std::min(points.size(), tangents.Of.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double halfWidth = LinearBandHalfWidth(tangents.Of[i], sigmas);
        if (!std::isfinite(halfWidth)) {
            // Skipped points leave Low and High shorter than `points`, so match them by X, not by
            // index.
            ++band.Undefined;
            continue;
        }
        band.Low.push_back({points[i].X, points[i].Y - halfWidth});
        band.High.push_back({points[i].X, points[i].Y + halfWidth});
        // Stays empty when no point has a finite width, which differs from a band of width 0.
        band.WidestHalfWidth = std::max(band.WidestHalfWidth.value_or(0.0), halfWidth);
    }
    return band;
}

std::size_t UndefinedPoints(const TCurveTangents& tangents)
{
    std::size_t undefined = 0;
    for (const TTangents& point : tangents.Of) {
        // A point counts once, however many of its derivatives are not finite.
        bool finite = true;
        for (double d : point.By)
            finite = finite && std::isfinite(d);
        undefined += finite ? 0 : 1;
    }
    return undefined;
}

std::optional<double> RadiusBandUntrustedFrom(const TRunRecord& record, const TInputSigmas& sigmas)
{
    if (!record.Sensitivities || record.Inputs.Mode != pmAxisMinusRadius)
        return std::nullopt;
    const TSensitivityRecord& pass = *record.Sensitivities;
    const TRunConstants constants = MakeRunConstants(record.Inputs.DriftOn);
    // In radians per second, so its product with a time spread in seconds is a phase in radians.
    const double meanMotion = std::sqrt(constants.GravParam / std::pow(constants.SemiMajorAxis, 3.0));
    // The spread of the phase grows along the run; the largest met so far
    // stands for the samples after each apsis.
    double spread = 0.0;
    auto apsis = pass.Apsides.begin();
    for (const TSampleSensitivity& sample : pass.RadiusSamples) {
        // Both lists are walked once in step order. An apsis on the same step as the sample
        // already counts for it, and the spread never falls, so the first sample over the limit
        // settles the answer.
        for (; apsis != pass.Apsides.end() && apsis->StepIndex <= sample.StepIndex; ++apsis) {
            if (!apsis->HasStepBefore)
                continue;
            const TLocatedTangents located = ParabolaVertexTangents(apsis->Around, record.Inputs.Step);
            const double timeSpread = LinearBandHalfWidth(located.Time, sigmas);
            if (std::isfinite(timeSpread))
                spread = std::max(spread, meanMotion * timeSpread);
        }
        // A mean motion of 0.001 rad/s and a time spread of 6 s give 0.006, over the limit; 5 s
        // gives 0.005, which has to be exceeded, not just reached.
        if (spread > kTrustedPhaseSpread)
            return sample.Days;
    }
    return std::nullopt;
}

std::string SigmaBandNote(const TRunRecord& record, const TInputSigmas& sigmas, const std::string& decimalSeparator,
                          const TLocatedCurveTangents* located)
{
    std::string note;
    if (const std::optional<double> from = RadiusBandUntrustedFrom(record, sigmas)) {
        note = "линейная полоса радиуса недостоверна с " + InputValueText(*from, decimalSeparator) +
               " сут: фаза орбиты сдвинулась (1σ) более чем на " + InputValueText(kTrustedPhaseSpread, decimalSeparator) +
               " рад, там верен только Монте-Карло";
    }
    // Built here only for its count of undefined points; the band itself is discarded.
    const TSigmaBand band = LinearSigmaBand(record.Points, RunCurveTangents(record), sigmas);
    if (band.Undefined > 0) {
        note += (note.empty() ? "" : "; ") + std::string("производная не определена в ") +
                std::to_string(band.Undefined) + " точк" + (band.Undefined == 1 ? "е" : "ах") + ", там полосы нет";
    }
    // A null `located` leaves this part out. Times is counted, not HalfSums, where one undefined
    // apsis can show up twice.
    const std::size_t undefinedApsides = located ? UndefinedPoints(located->Times) : 0;
    if (undefinedApsides > 0) {
        note += (note.empty() ? "" : "; ") + std::string("у ") + std::to_string(undefinedApsides) +
                (undefinedApsides == 1 ? " найденной между шагами апсиды" : " найденных между шагами апсид") +
                " производная не определена (радиусы вокруг не изгибаются), там полосы нет";
    }
    return note;
}
