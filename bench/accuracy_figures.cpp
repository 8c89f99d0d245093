// The figures of how true the curves are, printed for the README: the
// step's error against the limit dt -> 0 (taken as 2 y(0.25) - y(0.5)),
// how well step halving estimates it, the deviation from the physical
// reference with the summary's robust figures (median and 95th percentile)
// and the reference's own mean axis and slope, the radius mode's phase, the
// smoothed curve's swing against e, and the cost of each part. A plain
// program, run by hand.

#include "jobs/accuracy_figures.h"
#include "jobs/accuracy_record.h"
#include "jobs/accuracy_run.h"
#include "jobs/apsis_pairing.h"
#include "jobs/smoothed_curve.h"
#include "jobs/step_error.h"
#include "jobs/study_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Fixes a zero fourth field, drift on and the half-sum mode, so a caller varies only step, angle
// and e. Other modes, or drift off, are set on a copy or written out in full.
TOrbitInputs Inputs(double step, double angle, double eccentricity = 0.005)
{
    return TOrbitInputs{eccentricity, step, angle, 0.0, true, pmHalfSumOfApsides};
}

// Takes the sign away first, so a dip of -3 outweighs a peak of 2. An empty curve gives 0.
double LargestY(const std::vector<TChartPoint>& points)
{
    double largest = 0.0;
    for (const TChartPoint& point : points)
        largest = std::max(largest, std::fabs(point.Y));
    return largest;
}

// The limit of the scheme's curve as dt -> 0, at the instants of `curve` (kinds from `offset`).
struct TLimit {
    std::vector<TChartPoint> Fine, Finer;
};

// y - limit at each point of `curve`, paired by kind and time.
std::vector<TChartPoint> TrueError(const std::vector<TChartPoint>& curve, std::size_t offset,
                                   const std::vector<TChartPoint>& fine, const std::vector<TChartPoint>& finer)
{
    // One offset serves all three curves, so they must be of the same sort: 0 for a run's own
    // points, 1 for smoothed ones.
    const std::vector<bool> kinds = RunApsisKinds(curve.size(), offset);
    const TPairing toFine = PairApsides(curve, kinds, fine, RunApsisKinds(fine.size(), offset));
    const TPairing toFiner = PairApsides(curve, kinds, finer, RunApsisKinds(finer.size(), offset));
    std::vector<TChartPoint> error;
    // Entry k of both pairings must belong to the same point of `curve`, because the limit below
    // joins their two partners by k alone. The shorter list ends the loop.
    for (std::size_t k = 0; k < toFine.Pairs.size() && k < toFiner.Pairs.size(); ++k) {
        // An error proportional to the step cancels here. With a limit of 100 and an error of 4
        // dt, the curves give 102 at dt 0.5 and 101 at dt 0.25, and 2 * 101 - 102 = 100.
        const double limit = 2.0 * finer[toFiner.Pairs[k].Other].Y - fine[toFine.Pairs[k].Other].Y;
        // Keeps the curve's own instant, not a partner's, since EstimateMiss later matches points
        // by equal X.
        error.push_back({curve[toFine.Pairs[k].Own].X, curve[toFine.Pairs[k].Own].Y - limit});
    }
    return error;
}

// max |estimate - truth| / max |truth|, over common instants.
double EstimateMiss(const std::vector<TChartPoint>& estimate, const std::vector<TChartPoint>& truth)
{
    double miss = 0.0;
    // Moves forward only, so both curves must be in ascending order of X. One pass over each is
    // then enough.
    std::size_t j = 0;
    for (const TChartPoint& point : estimate) {
        while (j < truth.size() && truth[j].X < point.X)
            ++j;
        // The instants must be exactly equal, with no tolerance. A point of the estimate without
        // such a partner adds nothing to the miss.
        if (j < truth.size() && truth[j].X == point.X)
            miss = std::max(miss, std::fabs(point.Y - truth[j].Y));
    }
    // Divides by the largest value of the whole truth, not point by point, so places where the
    // true error crosses zero don't inflate the figure.
    return miss / LargestY(truth);
}

double Seconds(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The smallest of `repeats` wall times of `work`.
template <class F>
double BestTime(int repeats, F work)
{
    // Larger than any real time, so the first repeat replaces it. The minimum is kept because
    // other programs can only lengthen a run.
    double best = 1e300;
    for (int k = 0; k < repeats; ++k) {
        const auto began = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Seconds(began));
    }
    return best;
}

} // namespace

int main()
{
    std::printf("phi0  dt | true error raw  smoothed | estimate max raw  smoothed | miss raw  smoothed | "
                "reference dev raw  smoothed | reference note\n");
    for (const double angle : {0.0, 1.57, 3.14}) {
        // The two fine runs depend on the angle alone, so they are made once and serve all three
        // steps below.
        const TRunRecord fine = RecordRun(Inputs(0.5, angle));
        const TRunRecord finer = RecordRun(Inputs(0.25, angle));
        const auto fineSmoothed = *SmoothedCurve(fine);
        const auto finerSmoothed = *SmoothedCurve(finer);
        for (const double step : {1.0, 2.0, 4.0}) {
            // Both parts are asked for, since the step error and the reference are each
            // dereferenced just below.
            const TRunRecord run = RecordRunWithAccuracy(Inputs(step, angle), TAccuracyWanted{true, true});
            const TStepErrorRecord& estimate = *run.Accuracy->StepError;
            const TReferenceRecord& reference = *run.Accuracy->Reference;
            const auto truthRaw = TrueError(run.Points, 0, fine.Points, finer.Points);
            // Offset 1 shifts the kinds by one place against the raw curve's, for the run and for
            // both fine curves alike.
            const auto truthSmoothed = TrueError(*SmoothedCurve(run), 1, fineSmoothed, finerSmoothed);
            const TAccuracySummary figures = AccuracyFigures(run, true);
            std::printf("%4.2f %3.0f | %9.3f %9.4f | %9.3f %9.4f | %6.2f%% %6.2f%% | %9.1f %9.2f | %s (unpaired %zu)"
                        " | median, p95: dev %.0f %.0f, smoothed %.2f %.2f\n",
                        angle, step, LargestY(truthRaw), LargestY(truthSmoothed), LargestY(estimate.Raw),
                        LargestY(*estimate.Smoothed), 100.0 * EstimateMiss(estimate.Raw, truthRaw),
                        100.0 * EstimateMiss(*estimate.Smoothed, truthSmoothed), LargestY(reference.Deviation),
                        LargestY(*reference.SmoothedDeviation), reference.Message.c_str(), reference.Unpaired,
                        *figures.ReferenceMedianDeviation, *figures.ReferenceP95Deviation,
                        *figures.SmoothedReferenceMedianDeviation, *figures.SmoothedReferenceP95Deviation);
        }
    }

    std::printf("\nthe limit's own error on the smoothed curve: 2 y(0.25) - y(0.5) against 2 y(0.125) - y(0.25)\n");
    for (const double angle : {0.0, 3.14}) {
        // Each step is half the one before, as the extrapolation needs. Three curves give two
        // limits that can be compared.
        const auto fine = *SmoothedCurve(RecordRun(Inputs(0.5, angle)));
        const auto finer = *SmoothedCurve(RecordRun(Inputs(0.25, angle)));
        const auto finest = *SmoothedCurve(RecordRun(Inputs(0.125, angle)));
        // Each limit's departure from the finer limit is its error, up to the finer one's own.
        const auto limitFrom = [](const std::vector<TChartPoint>& a, const std::vector<TChartPoint>& b) {
            // `a` must come from the step twice that of `b`; swapped, the error would grow instead
            // of cancelling. The limit takes its instants from `b`.
            std::vector<TChartPoint> limit;
            const TPairing pairs = PairApsides(b, RunApsisKinds(b.size(), 1), a, RunApsisKinds(a.size(), 1));
            for (const TPointPair& pair : pairs.Pairs)
                limit.push_back({b[pair.Own].X, 2.0 * b[pair.Own].Y - a[pair.Other].Y});
            return limit;
        };
        const auto coarse = limitFrom(fine, finer);
        const auto better = limitFrom(finer, finest);
        // If what remains goes as c dt^2, the coarse limit is off by 0.125 c and the better one by
        // 0.031 c. Their gap of 0.094 c then shows about three quarters of the coarse limit's
        // error.
        const TPairing pairs =
            PairApsides(coarse, RunApsisKinds(coarse.size(), 1), better, RunApsisKinds(better.size(), 1));
        double largest = 0.0;
        for (const TPointPair& pair : pairs.Pairs)
            largest = std::max(largest, std::fabs(coarse[pair.Own].Y - better[pair.Other].Y));
        std::printf("phi0 %.2f: the limits differ by at most %.2e m\n", angle, largest);
    }

    std::printf("\nthe summary's figures at dt 2: largest / median / 95th percentile, m; the reference's "
                "mean axis - a, m, and its slope, m/day, beside the run's smoothed slope\n");
    const TStudyOptions all{true, true, true};
    // The last two angles differ by only about 0.0016, so the rows print four decimals to tell
    // 3.1400 from 3.1416.
    for (const double angle : {0.0, 1.57, 3.14, 3.14159265358979}) {
        // The same options go to the run and to its record, so that the figures dereferenced below
        // have been computed.
        const TStudyRecord study = StudyRecord(StudyRun(Inputs(2.0, angle), all), all);
        const TAccuracySummary& f = study.Accuracy;
        std::printf("phi0 %.4f: error %.2f / %.2f / %.2f, smoothed %.4f / %.4f / %.4f; "
                    "reference %.0f / %.0f / %.0f, smoothed %.2f / %.2f / %.2f; "
                    "mean a %+.2f, slope %+.4f (run smoothed %+.4f); note \"%s\"\n",
                    angle, *f.ErrorMax, *f.ErrorMedian, *f.ErrorP95, *f.SmoothedErrorMax, *f.SmoothedErrorMedian,
                    *f.SmoothedErrorP95, *f.ReferenceMaxDeviation, *f.ReferenceMedianDeviation,
                    *f.ReferenceP95Deviation, *f.SmoothedReferenceMaxDeviation, *f.SmoothedReferenceMedianDeviation,
                    *f.SmoothedReferenceP95Deviation, *f.ReferenceMeanAxisOffset, *f.ReferenceAxisSlope,
                    *study.Summary.SmoothedSlopeMetresPerDay, f.Note.c_str());
    }

    std::printf("\nthe window's status line after a smoothing, with both parts\n");
    for (const double angle : {1.57, 3.14}) {
        const TStudyRecord study = StudyRecord(StudyRun(Inputs(2.0, angle), all), all);
        // Set by hand, because the study has already returned with both parts and no window tracks
        // their progress here.
        const TAccuracyProgress ready{TAccuracyState::Ready, TAccuracyState::Ready};
        std::printf("phi0 %.2f: %s\n", angle, AccuracyStatusLine(study, ready, ",").c_str());
    }

    std::printf("\nthe radius mode at the defaults (dt 2, phi0 1.57)\n");
    {
        TOrbitInputs radius = Inputs(2.0, 1.57);
        radius.Mode = pmAxisMinusRadius;
        // The first option is off here, and no smoothed figure is read from these studies.
        const TStudyOptions reference{false, true, true};
        const TStudyRecord study = StudyRecord(StudyRun(radius, reference), reference);
        // With the drift off the deviation is the step's error alone.
        for (const double step : {2.0, 0.5}) {
            // Changes a copy, so `radius` keeps its drift. An error proportional to the step
            // should fall to about a quarter between the two rows.
            TOrbitInputs off = radius;
            off.DriftOn = false;
            off.Step = step;
            const TStudyRecord still = StudyRecord(StudyRun(off, reference), reference);
            std::printf("drift off, dt %.1f: deviation largest %.2f km, estimate largest %.2f km\n", step,
                        *still.Accuracy.ReferenceMaxDeviation / 1000.0, *still.Accuracy.ErrorMax / 1000.0);
        }
        std::printf("drift on: estimate largest %.2f km\n", *study.Accuracy.ErrorMax / 1000.0);
        // How far the reference's apsides run ahead of the scheme's: the same
        // pairing by kind as the half-sum mode's deviation.
        const TRunRecord run = RecordRun(Inputs(2.0, 1.57));
        const TReferenceResult apsides = RunReference(ReferenceInputsOf(Inputs(2.0, 1.57)));
        std::vector<TChartPoint> referencePoints;
        std::vector<bool> kinds;
        // The reference states the kind of each apsis itself, while the run's kinds follow from
        // position in the list.
        for (const TReferencePoint& point : apsides.Points) {
            referencePoints.push_back({point.Days, point.Metres});
            kinds.push_back(point.Apocentre);
        }
        const TPairing pairs = PairApsides(run.Points, RunApsisKinds(run.Points.size()), referencePoints, kinds);
        // Positive when the reference reaches an apsis first: 0.001 day earlier is 86.4 s.
        // Starting from 0, a reference that only lags would print 0.
        double ahead = 0.0;
        for (const TPointPair& pair : pairs.Pairs)
            ahead = std::max(ahead, (run.Points[pair.Own].X - referencePoints[pair.Other].X) * 86400.0);
        // Kepler's period, 2 pi sqrt(a^3 / mu), comes to about 43225 s. One degree in the line
        // below is thus about 120 s.
        const double period = 2.0 * 3.14159265358979 * std::sqrt(26656000.0 * 26656000.0 * 26656000.0 / 400200000000000.0);
        // The first orbit's swing of a - r, before the drift has changed e.
        double firstSwing = 0.0;
        // These points come from the drift-on radius study. X is in days, hence the conversion
        // before comparing with the period in seconds.
        for (const TChartPoint& point : study.Record.Points) {
            if (point.X * 86400.0 <= period)
                firstSwing = std::max(firstSwing, std::fabs(point.Y));
        }
        std::printf("reference's apsides up to %.0f s (%.1f deg) ahead; deviation largest %.1f km, median %.1f km; "
                    "the run's own a - r within +-%.1f km over the first orbit, from %.1f to %.1f km over the run\n",
                    ahead, 360.0 * ahead / period, *study.Accuracy.ReferenceMaxDeviation / 1000.0,
                    *study.Accuracy.ReferenceMedianDeviation / 1000.0, firstSwing / 1000.0,
                    *study.Summary.MinMetres / 1000.0, *study.Summary.MaxMetres / 1000.0);
    }

    std::printf("\nthe smoothed half-sum's swing about a against e (dt 2, phi0 1.57)\n");
    for (const double e : {0.0025, 0.005, 0.01, 0.02}) {
        const TRunRecord run = RecordRun(Inputs(2.0, 1.57, e));
        const auto smoothed = *SmoothedCurve(run);
        // Starts from a point of the curve, not from 0: the values lie near 26656000, and a zero
        // would stay the minimum. The curve must not be empty.
        double low = smoothed.front().Y;
        double high = low;
        for (const TChartPoint& point : smoothed) {
            low = std::min(low, point.Y);
            high = std::max(high, point.Y);
        }
        // Written out because Inputs always switches the drift on. Only that field differs from
        // the run above, so the gap between the two ranges is the drift's doing.
        const TRunRecord off = RecordRun(TOrbitInputs{e, 2.0, 1.57, 0.0, false, pmHalfSumOfApsides});
        const auto offSmoothed = *SmoothedCurve(off);
        double offLow = offSmoothed.front().Y;
        double offHigh = offLow;
        for (const TChartPoint& point : offSmoothed) {
            offLow = std::min(offLow, point.Y);
            offHigh = std::max(offHigh, point.Y);
        }
        std::printf("e %.4f: drift on %.2f .. %.2f m from a (range %.2f); drift off range %.3f m\n", e,
                    low - 26656000.0, high - 26656000.0, high - low, offHigh - offLow);
    }

    std::printf("\nwall time at the defaults, best of 5\n");
    const TOrbitInputs defaults = Inputs(2.0, 1.57);
    // The results are dropped; only the time counts. The later timings use the same inputs, so the
    // four can be compared directly.
    const double plain = BestTime(5, [&] { RecordRun(defaults); });
    const double companion = BestTime(5, [&] { CompanionRecord(defaults); });
    const double reference = BestTime(5, [&] { RunReference(ReferenceInputsOf(defaults)); });
    const double both = BestTime(5, [&] { RecordRunWithAccuracy(defaults, TAccuracyWanted{true, true}); });
    // Setting the last time against the sum of the first three shows whether the parts overlap or
    // simply add up.
    std::printf("run %.3f s, companion at dt/2 %.3f s, reference %.3f s (%.1f %% of a run), "
                "run with both %.3f s\n",
                plain, companion, reference, 100.0 * reference / plain, both);
    return 0;
}
