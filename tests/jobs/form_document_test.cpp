#include "jobs/form_document.h"

#include "jobs/accuracy_run.h"
#include "orbit/errors.h"
#include "orbit/smoothing.h"
#include "tests/jobs/study_news.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The form's default fields, with a coarser step for a run of a few hundredths of a second.
TFormFields QuickFields()
{
    TFormFields fields;
    fields.Eccentricity = "0.005";
    fields.Step = "50";
    fields.Angle = "1.57";
    fields.VelocityIncrement = "0.0";
    return fields;
}

// Takes the news until the run and every part have ended; every news taken, in order.
std::vector<TFormNews> TakeAll(TFormDocument& document, TNewsCount& count)
{
    std::vector<TFormNews> taken;
    for (int seen = 1; document.IsRunning() || document.IsAccuracyRunning(); ++seen) {
        count.WaitFor(seen);
        taken.push_back(document.TakeNews());
    }
    return taken;
}

} // namespace

// The fields are read in the form's order, so the first bad one in that
// order is the one reported; the skipped field is neither read nor set,
// and the hook sees the three inputs before ΔV.
TEST(FormInputs, ReadsInTheFormsOrder)
{
    TFormFields fields{"0,005", "2,5", "1,57", "0,0", true, pmHalfSumOfApsides};
    fields.DriftOn = false;
    fields.Mode = pmAxisMinusRadius;
    TOrbitInputs seen{};
    const TOrbitInputs inputs =
        FormInputs(fields, ",", std::nullopt, [&seen](const TOrbitInputs& read) { seen = read; });
    EXPECT_EQ(inputs.Eccentricity, 0.005);
    EXPECT_EQ(inputs.Step, 2.5);
    EXPECT_EQ(inputs.StartAngle, 1.57);
    EXPECT_EQ(inputs.VelocityIncrement, 0.0);
    EXPECT_FALSE(inputs.DriftOn);
    EXPECT_EQ(inputs.Mode, pmAxisMinusRadius);
    EXPECT_EQ(seen.StartAngle, 1.57);
    fields.VelocityIncrement = "7";
    EXPECT_EQ(FormInputs(fields, ",", std::nullopt, [&seen](const TOrbitInputs& read) { seen = read; })
                  .VelocityIncrement,
              7.0);
    EXPECT_EQ(seen.VelocityIncrement, 0.0);

    fields.Step = "x";
    EXPECT_EQ(FormInputs(fields, ",", TSweepInput::Step).Step, 0.0);
    fields.Eccentricity = "y";
    try {
        FormInputs(fields, ",");
        FAIL() << "a bad field was read";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("'y'"), std::string::npos) << error.what();
    }
}

// A Calculate hands out the run's record once, as the run gives it on the
// caller's thread; the raw curve is its points, and the half-sum allows
// the smoothing. A snapshot handed out earlier stays as it was.
TEST(FormDocument, CalculateShowsTheRunsRecord)
{
    for (const TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusRadius}) {
        SCOPED_TRACE(mode);
        TNewsCount count;
        TFormDocument document(count.Callback());
        TFormFields fields = QuickFields();
        fields.Mode = mode;
        document.Calculate(fields, ".", TAccuracyWanted{});
        EXPECT_TRUE(document.Snapshot()->Running);
        EXPECT_FALSE(SmoothingAllowed);
        const std::vector<TFormNews> news = TakeAll(document, count);
        ASSERT_EQ(news.size(), 1u);
        EXPECT_TRUE(news[0].RunEnded);
        EXPECT_FALSE(news[0].AccuracyEnded);

        const TRunRecord direct = RecordRun(FormInputs(fields, "."));
        const std::shared_ptr<const TFormSnapshot> shown = document.Snapshot();
        ASSERT_TRUE(shown->LastRun);
        EXPECT_EQ(shown->LastRun->Outcome, TRunOutcome::Finished);
        EXPECT_TRUE(SamePoints(shown->LastRun->Points, direct.Points));
        EXPECT_TRUE(SamePoints(*shown->Raw, direct.Points));
        EXPECT_TRUE(shown->Smoothed->empty());
        EXPECT_EQ(SmoothingAllowed, mode == pmHalfSumOfApsides);
        EXPECT_EQ(document.SmoothBlock(), mode == pmHalfSumOfApsides ? TSmoothBlock::None : TSmoothBlock::NotAllowed);

        fields.Step = "100";
        document.Calculate(fields, ".", TAccuracyWanted{});
        EXPECT_FALSE(document.Snapshot()->LastRun);
        EXPECT_TRUE(document.Snapshot()->Raw->empty());
        EXPECT_TRUE(SamePoints(*shown->Raw, direct.Points));
        EXPECT_EQ(shown->LastRun->Inputs.Step, 50.0);
        TakeAll(document, count);
    }
}

// A bad field stops the Calculate before anything runs, and nothing of the
// last run stays: its record, its curves and the smoothing's permission.
TEST(FormDocument, FailedCalculateLeavesNothing)
{
    TNewsCount count;
    TFormDocument document(count.Callback());
    document.Calculate(QuickFields(), ".", TAccuracyWanted{});
    TakeAll(document, count);
    document.Smooth();
    ASSERT_FALSE(document.Snapshot()->Smoothed->empty());

    TFormFields bad = QuickFields();
    bad.VelocityIncrement = "abc";
    EXPECT_THROW(document.Calculate(bad, ".", TAccuracyWanted{}), std::exception);
    const std::shared_ptr<const TFormSnapshot> shown = document.Snapshot();
    EXPECT_FALSE(shown->Running);
    EXPECT_FALSE(shown->LastRun);
    EXPECT_FALSE(shown->Study);
    EXPECT_TRUE(shown->Raw->empty());
    EXPECT_TRUE(shown->Smoothed->empty());
    EXPECT_EQ(document.SmoothBlock(), TSmoothBlock::NotAllowed);
    EXPECT_EQ(count.Count(), 1);
}

// The smoothing works on the raw curve as the core's smoothing does on the
// same points, empties it, and forbids nothing; with too few points it
// fails as the core's does and the raw points stay.
TEST(FormDocument, SmoothsTheRawCurve)
{
    TNewsCount count;
    TFormDocument document(count.Callback());
    document.Calculate(QuickFields(), ".", TAccuracyWanted{});
    TakeAll(document, count);
    const std::shared_ptr<const TFormSnapshot> before = document.Snapshot();

    TMemorySeries raw;
    for (const TChartPoint& point : *before->Raw)
        raw.Append(point.X, point.Y);
    TMemorySeries smoothed;
    std::vector<double> x;
    std::vector<double> y;
    SmoothApsisSeries(raw, smoothed, x, y);

    document.Smooth();
    const std::shared_ptr<const TFormSnapshot> after = document.Snapshot();
    EXPECT_TRUE(after->Raw->empty());
    EXPECT_TRUE(SamePoints(*after->Smoothed, smoothed.Points()));
    EXPECT_EQ(SmoothX, x);
    EXPECT_FALSE(before->Raw->empty());
    EXPECT_EQ(document.SmoothBlock(), TSmoothBlock::NoPoints);
    EXPECT_TRUE(SmoothingAllowed);

    const std::vector<TChartPoint> two{{1.0, 1.0}, {2.0, 2.0}};
    document.SetCurves(two, {});
    EXPECT_THROW(document.Smooth(), TListIndexError);
    EXPECT_TRUE(SamePoints(*document.Snapshot()->Raw, two));
    document.SetCurves({two[0]}, {});
    EXPECT_THROW(document.Smooth(), TRangeError);
}

// The estimate and the reference asked for end after the run, each
// handed out as news; the last one says so, and the study shown is the
// one the command line composes.
TEST(FormDocument, ShowsTheAccuracyAsItEnds)
{
    TNewsCount count;
    TFormDocument document(count.Callback());
    const TAccuracyWanted wanted{true, true, false};
    document.Calculate(QuickFields(), ".", wanted);
    const std::vector<TFormNews> news = TakeAll(document, count);
    ASSERT_FALSE(news.empty());
    EXPECT_TRUE(news.back().AccuracyEnded);
    int runs = 0;
    int referenceChanges = 0;
    for (const TFormNews& one : news) {
        runs += one.RunEnded;
        referenceChanges += one.ReferenceChanged;
    }
    EXPECT_EQ(runs, 1);
    // The reference came once after the run's end, unless it ended before the run.
    EXPECT_LE(referenceChanges, 1);
    const std::shared_ptr<const TFormSnapshot> shown = document.Snapshot();
    ASSERT_TRUE(shown->Study);
    ASSERT_TRUE(shown->Study->Record.Accuracy);
    EXPECT_TRUE(shown->Study->Record.Accuracy->StepError);
    EXPECT_TRUE(shown->Study->Record.Accuracy->Reference);
    EXPECT_EQ(shown->Progress.StepError, TAccuracyState::Ready);
    EXPECT_EQ(shown->Progress.Reference, TAccuracyState::Ready);

    const TStudyOptions options{true, true, true, false};
    const TStudyRecord whole = StudyRecord(RecordRunWithAccuracy(FormInputs(QuickFields(), "."), wanted), options);
    EXPECT_EQ(StudySummaryRow(1, *shown->Study, options), StudySummaryRow(1, whole, options));

    // Switched off after the run, the reference goes from the study shown.
    document.SetWanted(TAccuracyWanted{true, false, false});
    ASSERT_TRUE(document.Snapshot()->Study->Record.Accuracy);
    EXPECT_FALSE(document.Snapshot()->Study->Record.Accuracy->Reference);
    EXPECT_TRUE(shown->Study->Record.Accuracy->Reference);
}

// A stop during the run hands out the run's end at once, cut short, with
// nothing of its parts; a stop after it stops only the parts.
TEST(FormDocument, StopEndsTheRunOrItsParts)
{
    TNewsCount count;
    TFormDocument document(count.Callback());
    TFormFields slow = QuickFields();
    slow.Step = "0.5";
    document.Calculate(slow, ".", TAccuracyWanted{true, true, false});
    const TFormNews stopped = document.Stop();
    EXPECT_TRUE(stopped.RunEnded);
    EXPECT_FALSE(stopped.AccuracyEnded);
    const std::shared_ptr<const TFormSnapshot> shown = document.Snapshot();
    EXPECT_FALSE(shown->Running);
    EXPECT_FALSE(shown->AccuracyRunning);
    ASSERT_TRUE(shown->LastRun);
    EXPECT_EQ(shown->LastRun->Outcome, TRunOutcome::Stopped);
    EXPECT_FALSE(SmoothingAllowed);
    EXPECT_TRUE(SamePoints(*shown->Raw, shown->LastRun->Points));
    EXPECT_FALSE(document.Stop().RunEnded);

    // The parts, four and two times as slow as their run, stopped after it has ended.
    document.Calculate(QuickFields(), ".", TAccuracyWanted{true, false, true});
    count.WaitFor(count.Count() + 1);
    while (!document.TakeNews().RunEnded)
        count.WaitFor(count.Count() + 1);
    if (document.IsAccuracyRunning()) {
        const TFormNews parts = document.Stop();
        EXPECT_TRUE(parts.AccuracyShown);
        EXPECT_TRUE(parts.AccuracyEnded);
        EXPECT_FALSE(document.IsAccuracyRunning());
        EXPECT_TRUE(document.Snapshot()->Study);
    }
}
