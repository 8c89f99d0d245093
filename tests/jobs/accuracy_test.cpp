#include "jobs/accuracy_figures.h"
#include "jobs/accuracy_run.h"
#include "jobs/apsis_pairing.h"
#include "jobs/smoothed_curve.h"
#include "jobs/step_error.h"
#include "jobs/study_output.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kA = 26656000.0;
constexpr double kHalfOrbitDays = 43300.0 / 2.0 / 86400.0;

// A half-sum record of `count` apsis points half an orbit apart, from `firstDay`.
TRunRecord HalfSumRecord(double step, double firstDay, const std::vector<double>& metres)
{
    TRunRecord record;
    record.Inputs = DefaultInputs();
    record.Inputs.Step = step;
    record.SmoothingAllowed = true;
    for (std::size_t k = 0; k < metres.size(); ++k)
        record.Points.push_back({firstDay + static_cast<double>(k) * kHalfOrbitDays, metres[k]});
    return record;
}

// Pairs of the same kind nearest in time, within a quarter orbit; the
// counts may differ by one near e = 0.
TEST(PairApsides, SameKindNearestWithinAQuarterOrbit)
{
    const std::vector<TChartPoint> own = {{0.25, 1}, {0.5, 2}, {0.75, 3}, {1.0, 4}};
    struct TCase {
        const char* Name;
        std::vector<TChartPoint> Other;
        std::vector<bool> OtherKinds;
        std::vector<std::size_t> Partners; // of own's points 0..3 in order, paired ones only
        std::size_t Unpaired;
    };
    const TCase cases[] = {
        {"the same", {{0.25, 0}, {0.5, 0}, {0.75, 0}, {1.0, 0}}, RunApsisKinds(4), {0, 1, 2, 3}, 0},
        // One apsis more at the start shifts every index by one; time and kind still pair.
        {"one more first", {{0.02, 0}, {0.26, 0}, {0.51, 0}, {0.76, 0}, {1.01, 0}}, {false, true, false, true, false},
         {1, 2, 3, 4}, 0},
        // Nearer in time but of the other kind does not pair.
        {"kinds swapped", {{0.25, 0}, {0.5, 0}}, {false, true}, {}, 4},
        {"too far", {{0.25 - 0.13, 0}, {0.5 + 0.13, 0}}, RunApsisKinds(2), {}, 4},
        {"nearest of two", {{0.2, 0}, {0.24, 0}}, {true, true}, {1}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPairing pairing = PairApsides(own, RunApsisKinds(own.size()), c.Other, c.OtherKinds);
        std::vector<std::size_t> partners;
        for (const TPointPair& pair : pairing.Pairs)
            partners.push_back(pair.Other);
        EXPECT_EQ(partners, c.Partners);
        EXPECT_EQ(pairing.Unpaired, c.Unpaired);
    }
}

// y(dt) = y0 + c dt exactly: 2 (y(dt) - y(dt/2)) = c dt is the true error,
// raw and smoothed, also when the run at dt/2 finds one apsis more first.
TEST(StepErrorOf, PlantedFirstOrderSeriesIsExact)
{
    const double step = 2.0;
    const double c = 3.0; // m/s
    std::vector<double> limit;
    for (int k = 0; k < 9; ++k)
        limit.push_back(kA + (k % 2 == 0 ? 300.0 : -300.0) + 0.25 * k);
    std::vector<double> run;
    std::vector<double> companion;
    for (const double y : limit) {
        run.push_back(y + c * step);
        companion.push_back(y + c * step / 2.0);
    }
    const TRunRecord primary = HalfSumRecord(step, 0.25, run);
    // Two apsides more at the start, as near e = 0: indices shift by two, kinds stay.
    TRunRecord half = HalfSumRecord(step / 2.0, 0.25 + 0.001, companion);
    half.Points.insert(half.Points.begin(), {{0.01, kA + 1.0}, {0.02, kA - 1.0}});

    const TStepErrorRecord error = StepErrorOf(primary, half);
    ASSERT_EQ(error.Raw.size(), run.size());
    for (std::size_t k = 0; k < run.size(); ++k) {
        EXPECT_EQ(error.Raw[k].X, primary.Points[k].X);
        EXPECT_EQ(error.Raw[k].Y, c * step) << "point " << k;
    }
    ASSERT_TRUE(error.Smoothed.has_value());
    ASSERT_EQ(error.Smoothed->size(), run.size() - 2);
    for (const TChartPoint& point : *error.Smoothed)
        EXPECT_EQ(point.Y, c * step) << "at day " << point.X;
    EXPECT_EQ(error.Unpaired, 0u);
}

// The companion in the radius mode samples at the run's own instants.
TEST(CompanionRecord, RadiusModeAtTheRunsSampleTimes)
{
    TOrbitInputs inputs = DefaultInputs(pmAxisMinusRadius);
    inputs.Step = 40.0;
    const TRunRecord run = RecordRun(inputs);
    const TRunRecord companion = CompanionRecord(inputs);
    EXPECT_EQ(companion.Outcome, TRunOutcome::Finished);
    EXPECT_EQ(companion.Inputs.Step, 20.0);
    ASSERT_EQ(companion.Points.size(), run.Points.size());
    for (std::size_t k = 0; k < run.Points.size(); ++k)
        ASSERT_EQ(companion.Points[k].X, run.Points[k].X) << "point " << k;
    const TReferenceInputs reference = ReferenceInputsOf(inputs);
    ASSERT_EQ(reference.SampleSeconds.size(), run.Points.size());
    EXPECT_EQ(reference.SampleSeconds[0], 1000.0);
    EXPECT_EQ(reference.SampleSeconds[1], 2040.0);
    EXPECT_EQ(reference.Sampling, TReferenceSampling::AxisMinusRadius);
}

// The truth from runs at 0.5 and 0.25 s extrapolated, 2 y(0.25) - y(0.5):
// at dt 4 the estimate is within 5 % of the largest true error, raw and smoothed.
TEST(StepErrorOf, EstimateAtStep4AgainstExtrapolatedTruth)
{
    TOrbitInputs inputs = DefaultInputs();
    inputs.Step = 4.0;
    const TRunRecord run = RecordRunWithAccuracy(inputs, TAccuracyWanted{true, false});
    ASSERT_TRUE(run.Accuracy && run.Accuracy->StepError);
    const TStepErrorRecord& error = *run.Accuracy->StepError;
    inputs.Step = 0.5;
    const TRunRecord fine = RecordRun(inputs);
    inputs.Step = 0.25;
    const TRunRecord finer = RecordRun(inputs);

    struct TCurves {
        std::vector<TChartPoint> Run, Fine, Finer, Estimate;
        std::size_t KindOffset;
    };
    const TCurves raw{run.Points, fine.Points, finer.Points, error.Raw, 0};
    const TCurves smoothed{*SmoothedCurve(run), *SmoothedCurve(fine), *SmoothedCurve(finer), *error.Smoothed, 1};
    for (const TCurves& c : {raw, smoothed}) {
        SCOPED_TRACE(c.KindOffset == 0 ? "raw" : "smoothed");
        const std::vector<bool> runKinds = RunApsisKinds(c.Run.size(), c.KindOffset);
        const TPairing toFine = PairApsides(c.Run, runKinds, c.Fine, RunApsisKinds(c.Fine.size(), c.KindOffset));
        const TPairing toFiner = PairApsides(c.Run, runKinds, c.Finer, RunApsisKinds(c.Finer.size(), c.KindOffset));
        ASSERT_EQ(toFine.Unpaired, 0u);
        ASSERT_EQ(toFiner.Unpaired, 0u);
        ASSERT_EQ(c.Estimate.size(), c.Run.size());
        double largestTrue = 0.0;
        double largestMiss = 0.0;
        for (std::size_t k = 0; k < c.Run.size(); ++k) {
            const double truth = 2.0 * c.Finer[toFiner.Pairs[k].Other].Y - c.Fine[toFine.Pairs[k].Other].Y;
            const double trueError = c.Run[k].Y - truth;
            largestTrue = std::max(largestTrue, std::fabs(trueError));
            largestMiss = std::max(largestMiss, std::fabs(c.Estimate[k].Y - trueError));
        }
        EXPECT_GT(largestTrue, 0.1);
        EXPECT_LE(largestMiss, 0.05 * largestTrue) << "largest true error " << largestTrue;
    }
}

// The largest |Y| of `points`.
double LargestOf(const std::vector<TChartPoint>& points)
{
    double largest = 0.0;
    for (const TChartPoint& point : points)
        largest = std::max(largest, std::fabs(point.Y));
    return largest;
}

// Orbits where the grid estimate 2 (y(dt) - y(dt/2)) misses the smoothed
// curve's error by a quarter to two thirds: on located apsides the largest
// estimate, raw and smoothed, is within 10 % of the largest true error. The
// truth is the grid curve minus the scheme's limit as dt -> 0, taken from the
// located apsides of runs at dt/4 and dt/8 by Richardson.
TEST(StepErrorOf, LocatedEstimateWithinATenthOfTheLimit)
{
    const TOrbitInputs cases[] = {
        {0.1, 2.0, 0.0, 0.0, true, pmHalfSumOfApsides},
        {0.5, 2.0, 3.14, 500.0, true, pmHalfSumOfApsides},
        {1e-4, 4.0, 0.0, 500.0, true, pmHalfSumOfApsides},
    };
    for (const TOrbitInputs& inputs : cases) {
        SCOPED_TRACE("e " + std::to_string(inputs.Eccentricity) + " dt " + std::to_string(inputs.Step));
        const TRunRecord run = RecordRunWithAccuracy(inputs, TAccuracyWanted{true, false});
        ASSERT_TRUE(run.Accuracy && run.Accuracy->StepError);
        const TStepErrorRecord& error = *run.Accuracy->StepError;
        TOrbitInputs fineInputs = inputs;
        fineInputs.Step = inputs.Step / 4;
        const TRunRecord fine = RecordRun(fineInputs);
        fineInputs.Step = inputs.Step / 8;
        const TRunRecord finer = RecordRun(fineInputs);
        const double quarter = QuarterPeriodDays(inputs);
        const auto paired = [quarter](const std::vector<TChartPoint>& own, const std::vector<TChartPoint>& other,
                                      std::size_t offset) {
            return PairApsides(own, RunApsisKinds(own.size(), offset), other, RunApsisKinds(other.size(), offset),
                               quarter);
        };
        struct TCurves {
            std::vector<TChartPoint> Grid, Located, Fine, Finer, Estimate;
            std::size_t KindOffset;
        };
        const TCurves raw{run.Points, *LocatedCurve(run), *LocatedCurve(fine), *LocatedCurve(finer), error.Raw, 0};
        const TCurves smoothed{*SmoothedCurve(run),          *SmoothedLocatedCurve(run), *SmoothedLocatedCurve(fine),
                               *SmoothedLocatedCurve(finer), *error.Smoothed,           1};
        for (const TCurves& c : {raw, smoothed}) {
            SCOPED_TRACE(c.KindOffset == 0 ? "raw" : "smoothed");
            const std::vector<TChartPoint> limit = Extrapolated(c.Fine, c.Finer, paired(c.Fine, c.Finer, c.KindOffset));
            const TPairing toLimit = paired(c.Located, limit, c.KindOffset);
            ASSERT_EQ(toLimit.Unpaired, 0u);
            const double largestTrue = LargestOf(Differences(c.Grid, limit, toLimit));
            EXPECT_GT(largestTrue, 0.001);
            EXPECT_NEAR(LargestOf(c.Estimate), largestTrue, 0.10 * largestTrue);
        }
    }
}

// The reference beside a run: paired by kind and time, unpaired counted,
// the smoothed curves paired one apsis on; a failed run gets none.
TEST(ReferenceBeside, DeviationOverPairedPoints)
{
    const TRunRecord run = HalfSumRecord(2.0, 0.25, {kA + 8, kA - 8, kA + 8, kA - 8, kA + 8});
    TReferenceResult reference;
    reference.Outcome = TReferenceOutcome::Escaped;
    reference.Message = "escaped";
    // Its first apsis a pericentre, then apocentres and pericentres as the run's.
    const double days[] = {0.1, 0.25, 0.25 + kHalfOrbitDays, 0.25 + 2 * kHalfOrbitDays, 0.25 + 3 * kHalfOrbitDays};
    const bool apocentre[] = {false, true, false, true, false};
    const double metres[] = {kA, kA + 6, kA - 4, kA + 6, kA - 4};
    for (int k = 0; k < 5; ++k)
        reference.Points.push_back({days[k], metres[k], apocentre[k]});

    const TReferenceRecord beside = ReferenceBeside(run, reference);
    EXPECT_EQ(beside.Outcome, TReferenceOutcome::Escaped);
    EXPECT_EQ(beside.Message, "escaped");
    ASSERT_EQ(beside.Points.size(), 5u);
    const std::vector<double> deviation = {2, -4, 2, -4};
    ASSERT_EQ(beside.Deviation.size(), deviation.size());
    for (std::size_t k = 0; k < deviation.size(); ++k) {
        EXPECT_EQ(beside.Deviation[k].X, run.Points[k].X);
        EXPECT_EQ(beside.Deviation[k].Y, deviation[k]);
    }
    // The run's smoothed points stand at its points 1..3: kinds peri, apo,
    // peri; the reference's at its points 1..3: apo, peri, apo.
    ASSERT_TRUE(beside.Smoothed && beside.SmoothedDeviation);
    EXPECT_EQ(beside.Smoothed->size(), 3u);
    ASSERT_EQ(beside.SmoothedDeviation->size(), 2u);
    EXPECT_EQ((*beside.SmoothedDeviation)[0].X, run.Points[1].X);
    EXPECT_EQ(beside.Unpaired, 1u + 1u);

    TOrbitInputs refused = DefaultInputs();
    refused.Step = 0.0;
    const TRunRecord failed = RecordRunWithAccuracy(refused, TAccuracyWanted{true, true});
    EXPECT_EQ(failed.Outcome, TRunOutcome::Refused);
    ASSERT_TRUE(failed.Accuracy);
    EXPECT_FALSE(failed.Accuracy->Reference.has_value());
    EXPECT_EQ(failed.Accuracy->StepError->CompanionOutcome, TRunOutcome::Refused);
}

} // namespace

namespace {

// The robust figures leave the marked points out and the largest keeps
// them; a largest figure over ten times the 95th percentile names the
// points that decide it; the reference's own figures pass through.
TEST(AccuracyFigures, RobustFiguresAndTheirNote)
{
    TRunRecord run = HalfSumRecord(2.0, 0.25, {kA, kA, kA});
    auto accuracy = std::make_shared<TRunAccuracy>();
    TReferenceRecord reference;
    // Forty points of 1 or 2 m; three of 500 m or more at 1.5, 2.5 and 9.75 days,
    // which make the raw 95th percentile (the 38th smallest).
    for (int k = 0; k < 40; ++k)
        reference.Deviation.push_back({0.25 * k, 1.0 + k % 2});
    reference.Deviation[6].Y = -500.0;
    reference.Deviation[10].Y = 700.0;
    reference.Deviation[39].Y = 600.0;
    reference.MeanAxisOffset = -49.1;
    reference.AxisSlope = 0.001;
    reference.SmoothedDeviation = reference.Deviation;
    // On the smoothed curve the three are marked: out of its robust figures,
    // so that its largest is far over its 95th percentile.
    reference.SmoothedDeviationMarked.assign(40, false);
    for (const std::size_t k : {6u, 10u, 39u})
        reference.SmoothedDeviationMarked[k] = true;
    accuracy->Reference = reference;
    run.Accuracy = accuracy;

    const TAccuracySummary figures = AccuracyFigures(run, true);
    EXPECT_EQ(figures.ReferenceMaxDeviation, 700.0);
    EXPECT_EQ(figures.ReferenceMedianDeviation, 2.0);
    EXPECT_EQ(figures.ReferenceP95Deviation, 500.0);
    EXPECT_EQ(figures.SmoothedReferenceMaxDeviation, 700.0);
    EXPECT_EQ(figures.SmoothedReferenceMedianDeviation, 2.0);
    EXPECT_EQ(figures.SmoothedReferenceP95Deviation, 2.0);
    EXPECT_EQ(figures.ReferenceMeanAxisOffset, -49.1);
    EXPECT_EQ(figures.ReferenceAxisSlope, 0.001);
    EXPECT_EQ(figures.Note, "сглаж. от физики: максимум от 3 точек: 1,50 сут, 2,50 сут, 9,75 сут; "
                            "апсиды не определены в опорном решении: 3 точки");

    // A status line written with a point keeps it in the note's days too.
    TStudyRecord study;
    study.Record = run;
    study.Smoothed = SmoothedCurve(run);
    study.Accuracy = figures;
    TAccuracyProgress progress;
    progress.Reference = TAccuracyState::Ready;
    const std::string pointed = AccuracyStatusLine(study, progress, ".");
    EXPECT_NE(pointed.find("до 700 м, обычно 2.0 м"), std::string::npos) << pointed;
    EXPECT_NE(pointed.find("максимум от 3 точек: 1.50 сут, 2.50 сут, 9.75 сут; "), std::string::npos) << pointed;
    EXPECT_EQ(pointed.find("1,50"), std::string::npos) << pointed;
    const std::string comma = AccuracyStatusLine(study, progress, ",");
    EXPECT_NE(comma.find("обычно 2,0 м"), std::string::npos) << comma;
    EXPECT_NE(comma.find("максимум от 3 точек: 1,50 сут, 2,50 сут, 9,75 сут; "), std::string::npos) << comma;
}

// The note's parts are given the most serious first, whatever order they
// were found in: the doubt of the self-check before the figures it doubts,
// the points that decide a maximum before counts of points.
TEST(AccuracyFigures, NoteGivesTheMostSeriousPartFirst)
{
    TRunRecord run = HalfSumRecord(2.0, 0.25, {kA, kA, kA});
    auto accuracy = std::make_shared<TRunAccuracy>();
    TStepErrorRecord error;
    for (int k = 0; k < 40; ++k)
        error.Raw.push_back({0.25 * k, 0.01});
    error.Raw[20].Y = 5.0;
    error.RawMarked.assign(40, false);
    error.RawMarked[3] = true;
    error.Unpaired = 2;
    TStepErrorCheck check;
    check.Ratio = 3.0;
    error.Check = check;
    accuracy->StepError = error;
    run.Accuracy = accuracy;

    const TAccuracySummary figures = AccuracyFigures(run, false);
    const std::vector<std::string> expected = {
        "шаг вне области первого порядка: оценка ненадёжна",
        "погрешность шага: максимум от 1 точки: 5,00 сут",
        "без пары в оценке шага: 2 точки",
        "апсиды не определены в оценке шага: 1 точка",
    };
    EXPECT_EQ(figures.NoteParts, expected);
    EXPECT_EQ(figures.Note, expected[0] + "; " + expected[1] + "; " + expected[2] + "; " + expected[3]);

    // One weight keeps the order it was given in.
    EXPECT_EQ(SeriousFirst({{TNoteWeight::Marked, "a"}, {TNoteWeight::Failed, "b"}, {TNoteWeight::Marked, "c"},
                            {TNoteWeight::Unreliable, "d"}}),
              (std::vector<std::string>{"d", "b", "a", "c"}));
}

} // namespace
