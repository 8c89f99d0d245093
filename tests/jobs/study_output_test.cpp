#include "jobs/study_output.h"

#include <gtest/gtest.h>

#include <memory>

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

// A finished radius-mode run whose step never lands on a multiple of 1000 s
// says why it found no point and names steps that do; other runs say
// nothing more.
TEST(StudyOutput, StatusLineSaysWhyARadiusRunCannotSample)
{
    const std::string why =
        "ни одно кратное 3 с не равно точно в двоичной записи кратному 1000 с; подходят шаги 0,5; 1; 2; 2,5; 4; 5; 8 с";
    struct Case {
        double step;
        TPlotMode mode;
        TRunOutcome outcome;
        std::size_t points;
        std::string status;
    };
    const Case cases[] = {
        {3.0, pmAxisMinusRadius, TRunOutcome::Finished, 0, "Готово: ни одной точки за 0,21 с (" + why + ")"},
        {3.0, pmAxisMinusRadius, TRunOutcome::Stopped, 0, "Остановлено пользователем: ни одной точки за 0,21 с"},
        {2.0, pmAxisMinusRadius, TRunOutcome::Finished, 0, "Готово: ни одной точки за 0,21 с"},
        {3.0, pmHalfSumOfApsides, TRunOutcome::Finished, 0, "Готово: ни одной точки за 0,21 с"},
        {3.0, pmAxisMinusHalfSum, TRunOutcome::Finished, 5, "Готово: 5 точек за 0,21 с"},
    };
    for (const Case& c : cases) {
        TRunRecord record;
        record.Inputs = kDefaults;
        record.Inputs.Step = c.step;
        record.Inputs.Mode = c.mode;
        record.Outcome = c.outcome;
        record.Points.resize(c.points);
        record.Seconds = 0.21;
        EXPECT_EQ(RunStatusLine(record, ","), c.status) << c.step << " " << c.mode;
    }
    TOrbitInputs inputs = kDefaults;
    inputs.Mode = pmAxisMinusRadius;
    inputs.Step = 0.3;
    EXPECT_EQ(NoSampleInstantText(inputs, "."), "ни одно кратное 0.3 с не равно точно в двоичной записи кратному 1000 "
                                                "с; подходят шаги 0.5; 1; 2; 2.5; 4; 5; 8 с");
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
    series[0] = std::make_shared<const TStudyRecord>(StudyRecord(finished, TStudyOptions{true}));
    series[2] = std::make_shared<const TStudyRecord>(StudyRecord(faulted, TStudyOptions{true}));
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

namespace {

// The status line's words for the estimate and the reference, as far as
// each has come: distances to two digits, kilometres from 1 km, the
// smoothed figure where there is one.
TEST(StudyOutput, AccuracyWordsOfTheStatusLine)
{
    using S = TAccuracyState;
    TStudyRecord study;
    study.Accuracy.ErrorMax = 18.44;
    study.Accuracy.SmoothedErrorMax = 0.1777;
    study.Accuracy.ReferenceMaxDeviation = 1866.0;
    study.Accuracy.SmoothedReferenceMaxDeviation = 5.2;
    study.Accuracy.ErrorCheckRatio = 0.7934;
    study.Accuracy.SmoothedErrorCheckRatio = 2.0046;
    TStudyRecord rawOnly;
    rawOnly.Accuracy.ErrorMax = 9.96;
    rawOnly.Accuracy.ReferenceMaxDeviation = 999.0;
    struct Case {
        const TStudyRecord* study;
        TAccuracyProgress progress;
        const char* separator;
        const char* line;
    };
    const Case cases[] = {
        {&study, {S::Off, S::Off}, ",", ""},
        {&study, {S::Ready, S::Ready}, ",", "погрешность шага до 18 м (сглаж. 0,18 м); от физики до 1,9 км (сглаж. 5,2 м)"},
        {&study, {S::Ready, S::Off}, ".", "погрешность шага до 18 м (сглаж. 0.18 м)"},
        {&rawOnly, {S::Off, S::Ready}, ",", "от физики до 999 м"},
        {&rawOnly, {S::Ready, S::Off}, ",", "погрешность шага до 10 м"},
        {&study, {S::Pending, S::Ready}, ",", "погрешность шага считается…; от физики до 1,9 км (сглаж. 5,2 м)"},
        {&study, {S::Stopped, S::Pending}, ",", "погрешность шага прервана; эталон считается…"},
        {&rawOnly, {S::Off, S::Stopped}, ",", "эталон прерван"},
        {&study, {S::Ready, S::Off, S::Ready}, ",", "погрешность шага до 18 м (сглаж. 0,18 м); проверка оценки 0,79 (сглаж. 2,00)"},
        {&rawOnly, {S::Pending, S::Off, S::Pending}, ",", "погрешность шага считается…; проверка оценки считается…"},
        {&rawOnly, {S::Stopped, S::Off, S::Stopped}, ",", "погрешность шага прервана; проверка оценки прервана"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccuracyStatusLine(*c.study, c.progress, c.separator), c.line);

    // With the robust figures, the reference's own and a note: each largest
    // figure with its median, the run's slope (smoothed where it has one)
    // beside the physics', and the note in full.
    TStudyRecord robust = study;
    robust.Accuracy.ErrorMedian = 9.1;
    robust.Accuracy.SmoothedErrorMedian = 0.052;
    robust.Accuracy.ReferenceMedianDeviation = 1008.0;
    robust.Accuracy.SmoothedReferenceMedianDeviation = 1.13;
    robust.Accuracy.ReferenceMeanAxisOffset = -49.1;
    robust.Accuracy.ReferenceAxisSlope = 0.00123;
    robust.Accuracy.Note = "без пары в опорном решении: 96 точек";
    robust.Summary.SlopeMetresPerDay = 21.5;
    robust.Summary.SmoothedSlopeMetresPerDay = 0.6717;
    EXPECT_EQ(AccuracyStatusLine(robust, {S::Ready, S::Ready}, ","),
              "погрешность шага до 18 м, обычно 9,1 м (сглаж. 0,18 м, обычно 0,052 м); "
              "от физики до 1,9 км, обычно 1,0 км (сглаж. 5,2 м, обычно 1,1 м); "
              "сглаж. наклон 0,67 м/сут, у физики 0,0012 м/сут при a − 49 м; "
              "примечание: без пары в опорном решении: 96 точек");
    robust.Summary.SmoothedSlopeMetresPerDay.reset();
    robust.Accuracy.ReferenceMeanAxisOffset = 3.0;
    EXPECT_EQ(AccuracyStatusLine(robust, {S::Off, S::Ready}, "."),
              "от физики до 1.9 км, обычно 1.0 км (сглаж. 5.2 м, обычно 1.1 м); "
              "наклон 22 м/сут, у физики 0.0012 м/сут при a + 3.0 м; "
              "примечание: без пары в опорном решении: 96 точек");
}

// The band's edges stand at the curve's points that have an estimate,
// -+ |err| whatever its sign.
TEST(StudyOutput, ErrorBandAroundTheCurve)
{
    const std::vector<TChartPoint> curve{{1, 10}, {2, 20}, {3, 30}, {4, 40}};
    const std::vector<TChartPoint> error{{1, 0.5}, {3, -2}, {4, 0}};
    const TErrorBand band = ErrorBand(curve, error);
    const std::vector<TChartPoint> lower{{1, 9.5}, {3, 28}, {4, 40}};
    const std::vector<TChartPoint> upper{{1, 10.5}, {3, 32}, {4, 40}};
    ASSERT_EQ(band.Lower.size(), lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        EXPECT_EQ(band.Lower[i].X, lower[i].X);
        EXPECT_EQ(band.Lower[i].Y, lower[i].Y);
        EXPECT_EQ(band.Upper[i].Y, upper[i].Y);
    }
    EXPECT_TRUE(ErrorBand(curve, {{2.5, 1}}).Lower.empty());
}

} // namespace
