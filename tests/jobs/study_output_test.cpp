#include "jobs/study_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TOrbitInputs kDefaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};

// Every outcome in words: the table's cell, the summary's status and the
// command line's line, which only a failed run has.
TEST(StudyOutput, WordsForEveryOutcome)
{
    struct Case {
        TRunOutcome outcome;
        const char* message;
        const char* words;
        const char* status;
        const char* failureLine;
    };
    const Case cases[] = {
        {TRunOutcome::Finished, "", "готово", "ok", ""},
        {TRunOutcome::Faulted, "Floating point overflow", "сбой: Floating point overflow", "fault",
         "прогон 3 (e=0.005 dt=2 phi0=1.57 dv=0 drift=on): сбой: Floating point overflow"},
        {TRunOutcome::Refused, "Шаг мал", "отказ: Шаг мал", "refused",
         "прогон 3 (e=0.005 dt=2 phi0=1.57 dv=0 drift=on): отказ: Шаг мал"},
        {TRunOutcome::Stopped, "", "прерван", "stopped", ""},
    };
    for (const Case& c : cases) {
        TRunRecord record;
        record.Inputs = kDefaults;
        record.Outcome = c.outcome;
        record.Message = c.message;
        EXPECT_EQ(OutcomeText(c.outcome, c.message), c.words);
        EXPECT_STREQ(StatusName(c.outcome), c.status);
        EXPECT_EQ(FailureLine(2, record), c.failureLine);
    }
}

// A record's curves carry its names and its points; the smoothed one only
// where the options ask for it and the run allows it.
TEST(StudyOutput, CurvesOfARecord)
{
    const TRunRecord finished = RecordRun(kDefaults);
    TRunRecord faulted = finished;
    faulted.Outcome = TRunOutcome::Faulted;
    faulted.SmoothingAllowed = false;

    TStudyRecords series(3);
    series[0] = StudyRecord(finished, TStudyOptions{true});
    series[2] = StudyRecord(faulted, TStudyOptions{true});
    const std::vector<TCurve> curves = SeriesCurves(series);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].Name, "run1");
    EXPECT_FALSE(curves[0].Smoothed);
    EXPECT_EQ(curves[0].Points.size(), finished.Points.size());
    EXPECT_EQ(curves[1].Name, "smoothed1");
    EXPECT_TRUE(curves[1].Smoothed);
    EXPECT_EQ(curves[1].Points.size(), finished.Points.size() - 2);
    EXPECT_EQ(curves[2].Name, "run3");

    const TStudyRecord unsmoothed = StudyRecord(finished, TStudyOptions{false});
    ASSERT_EQ(StudyCurves(unsmoothed, "").size(), 1u);
    EXPECT_EQ(StudyCurves(unsmoothed, "").front().Name, "run");
    EXPECT_FALSE(unsmoothed.Summary.SmoothedPoints.has_value());
}

} // namespace
