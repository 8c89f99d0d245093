// Where the accuracy figures leave their ground: apsides that mean nothing,
// pairing over the run's own period, and the estimate's check of itself.

#include "jobs/accuracy_record.h"
#include "jobs/accuracy_run.h"
#include "jobs/apsis_pairing.h"
#include "jobs/study_output.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kA = 26656000.0;

std::vector<TChartPoint> AtDays(const std::vector<double>& days)
{
    std::vector<TChartPoint> points;
    for (const double day : days)
        points.push_back({day, kA});
    return points;
}

// A half-sum point pairs the apsis before it (the start, for the first) half
// a period back, within a quarter; a smoothed point takes the marks of its three.
TEST(UnpairedHalfSums, MarksHalfSumsOfNoRevolution)
{
    const double quarter = 0.125;
    struct TCase {
        const char* Name;
        std::vector<double> Days;
        std::vector<bool> Marks;
    };
    const TCase cases[] = {
        {"an orbit from its pericentre", {0.25, 0.5, 0.75, 1.0}, {false, false, false, false}},
        {"the start apsis paired with itself", {0.0, 0.25, 0.5}, {true, false, false}},
        {"an apsis a few steps after a circular start", {0.00005, 0.16, 0.39}, {true, false, false}},
        {"the apsis line turning over", {0.25, 0.5, 1.0, 1.25}, {false, false, true, false}},
        {"the edges of the window", {0.125, 0.5, 0.8751}, {false, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(UnpairedHalfSums(AtDays(c.Days), quarter), c.Marks);
    }
    EXPECT_EQ(SmoothedMarks({false, false, false, true, false, false, false}),
              (std::vector<bool>{false, true, true, true, false}));
    EXPECT_TRUE(RecordedMarks({false, false}).empty());
    EXPECT_EQ(RecordedMarks({false, true}), (std::vector<bool>{false, true}));
}

// The quarter period from the start's energy agrees with the reference's own
// apsis spacing, also where a faster start makes the orbit twenty times as long.
TEST(QuarterPeriodDays, FromTheRunsOwnEnergy)
{
    for (const double dv : {0.0, 1500.0}) {
        SCOPED_TRACE(testing::Message() << "dv " << dv);
        TOrbitInputs inputs = DefaultInputs();
        inputs.VelocityIncrement = dv;
        inputs.DriftOn = false;
        const TReferenceResult reference = RunReference(ReferenceInputsOf(inputs));
        ASSERT_GE(reference.Points.size(), 2u);
        const double halfPeriod = reference.Points[1].Days - reference.Points[0].Days;
        EXPECT_NEAR(QuarterPeriodDays(inputs), halfPeriod / 2.0, 1e-6 * halfPeriod);
    }
    TOrbitInputs open = DefaultInputs();
    open.VelocityIncrement = 2000.0; // past the escape speed
    EXPECT_EQ(QuarterPeriodDays(open), kQuarterOrbitDays);
}

// A half-sum record of the default orbit at `step`: y = kA + alternating + the
// planted error.
TRunRecord PlantedRun(double step, double error)
{
    TRunRecord record;
    record.Inputs = DefaultInputs();
    record.Inputs.Step = step;
    record.SmoothingAllowed = true;
    const double half = QuarterPeriodDays(record.Inputs) * 2.0;
    for (int k = 0; k < 9; ++k)
        record.Points.push_back({(k + 1) * half, kA + (k % 2 == 0 ? 300.0 : -300.0) + 0.25 * k + error});
    return record;
}

// The error c dt of a first-order scheme shrinks by 2 at each halving,
// c dt^2 by 4: the ratio tells the two apart, raw and smoothed.
TEST(StepErrorCheckOf, RatioOfPlantedOrders)
{
    const double c = 3.0;
    const double dt = 8.0;
    struct TCase {
        int Order;
        double Ratio;
    };
    for (const TCase& order : {TCase{1, 2.0}, TCase{2, 4.0}}) {
        SCOPED_TRACE(testing::Message() << "order " << order.Order);
        const auto error = [&](double step) { return c * std::pow(step, order.Order); };
        const TRunRecord run = PlantedRun(dt, error(dt));
        const TRunRecord half = PlantedRun(dt / 2, error(dt / 2));
        const TRunRecord quarter = PlantedRun(dt / 4, error(dt / 4));
        const TStepErrorCheck check = StepErrorCheckOf(run, half, quarter);
        ASSERT_TRUE(check.Ratio && check.SmoothedRatio);
        EXPECT_DOUBLE_EQ(*check.Ratio, order.Ratio);
        EXPECT_DOUBLE_EQ(*check.SmoothedRatio, order.Ratio);
    }
}

// The issue's cases, each run whole as the command line runs it.
struct TRegimeCase {
    const char* Name;
    double Eccentricity;
    double Step;
    double Angle;
    double VelocityIncrement;
    TStudyOptions Options;
    std::function<void(const TStudyRecord&)> Expect;
};

std::ostream& operator<<(std::ostream& out, const TRegimeCase& c) { return out << c.Name; }

const TStepErrorRecord& ErrorOf(const TStudyRecord& study) { return *study.Record.Accuracy->StepError; }
const TReferenceRecord& ReferenceOf(const TStudyRecord& study) { return *study.Record.Accuracy->Reference; }

bool Holds(const std::string& note, const std::string& part) { return note.find(part) != std::string::npos; }

// The indices `marks` flags.
std::vector<std::size_t> Marked(const std::vector<bool>& marks)
{
    std::vector<std::size_t> indices;
    for (std::size_t k = 0; k < marks.size(); ++k)
        if (marks[k])
            indices.push_back(k);
    return indices;
}

// The largest |Y| over the points `marks` leaves unmarked.
double LargestUnmarked(const std::vector<TChartPoint>& points, const std::vector<bool>& marks)
{
    double largest = 0.0;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (marks.empty() || !marks[k])
            largest = std::max(largest, std::fabs(points[k].Y));
    return largest;
}

const char* const kOutsideFirstOrder = "шаг вне области первого порядка: оценка ненадёжна";

const TStudyOptions kChecked{true, true, false, true};
const TStudyOptions kReferenced{true, false, true, false};

const TRegimeCase kRegimeCases[] = {
    {"defaults", 0.005, 2.0, 1.57, 0.0, kChecked,
     [](const TStudyRecord& study) {
         EXPECT_NEAR(*study.Accuracy.ErrorCheckRatio, 2.02, 0.01);
         EXPECT_NEAR(*study.Accuracy.SmoothedErrorCheckRatio, 2.005, 0.01);
         EXPECT_EQ(study.Accuracy.Note, "");
     }},
    // The physical apsis line turns over where its eccentricity dips (days
    // 8 to 19.5) and the scheme's does not: those points pair across kinds
    // and are marked, all but two find a partner, and the smoothed points
    // over the jumps decide the smoothed maximum.
    {"phi0 pi", 0.005, 2.0, 3.14159265358979, 0.0, kReferenced,
     [](const TStudyRecord& study) {
         const TReferenceRecord& reference = ReferenceOf(study);
         EXPECT_LE(reference.Unpaired, 4u);
         ASSERT_EQ(reference.DeviationMarked.size(), reference.Deviation.size());
         for (std::size_t k = 0; k < reference.Deviation.size(); ++k) {
             const double day = reference.Deviation[k].X;
             if (day > 9.0 && day < 19.0) {
                 EXPECT_TRUE(reference.DeviationMarked[k]) << "at day " << day;
             }
             if (day < 7.0 || day > 21.0) {
                 EXPECT_FALSE(reference.DeviationMarked[k]) << "at day " << day;
             }
         }
         EXPECT_GT(*study.Accuracy.SmoothedReferenceMaxDeviation, 1000.0);
         EXPECT_LT(LargestUnmarked(*reference.SmoothedDeviation, reference.SmoothedDeviationMarked), 100.0);
         EXPECT_TRUE(Holds(study.Accuracy.Note, "без пары в опорном решении: 2 точки"));
     }},
    // A circular start: the reference has no apsis at t = 0, its first
    // apsides are those of a circle barely disturbed; the scheme's first
    // apsis comes 4 s after the start.
    {"e 0 at phi0 4.7", 0.0, 2.0, 4.7, 0.0, TStudyOptions{true, true, true, false},
     [](const TStudyRecord& study) {
         const TReferenceRecord& reference = ReferenceOf(study);
         EXPECT_GT(reference.Points[0].X, 0.1);
         // The first apsides, of an eccentricity growing from 0, fade.
         EXPECT_EQ(Marked(ErrorOf(study).RawMarked), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
         const std::vector<std::size_t> deviation = Marked(reference.DeviationMarked);
         ASSERT_GE(deviation.size(), 4u);
         EXPECT_EQ(std::vector<std::size_t>(deviation.begin(), deviation.begin() + 4),
                   (std::vector<std::size_t>{0, 1, 2, 3}));
         EXPECT_LT(LargestUnmarked(*reference.SmoothedDeviation, reference.SmoothedDeviationMarked), 5.0);
         EXPECT_TRUE(Holds(study.Accuracy.Note, "апсиды не определены в оценке шага: 10 точек"));
         EXPECT_TRUE(Holds(study.Accuracy.Note, "апсиды не определены в опорном решении: "));
     }},
    // Starting at the apocentre: the start apsis, r0 with itself, decides the
    // smoothed error and is marked.
    {"e -0.005", -0.005, 2.0, 1.57, 0.0, TStudyOptions{true, true, false, false},
     [](const TStudyRecord& study) {
         const TStepErrorRecord& error = ErrorOf(study);
         EXPECT_EQ(Marked(error.RawMarked), (std::vector<std::size_t>{0}));
         EXPECT_EQ(Marked(error.SmoothedMarked), (std::vector<std::size_t>{0}));
         EXPECT_GT(*study.Accuracy.SmoothedErrorMax, 3.0);
         EXPECT_LT(LargestUnmarked(*error.Smoothed, error.SmoothedMarked), 0.2);
         EXPECT_EQ(study.Accuracy.Note,
                   "сглаж. погрешность шага: максимум от 1 точки: 0,25 сут; апсиды не определены в оценке шага: 2 точки");
     }},
    // A small eccentricity where the apsis line barely turns (the drift's
    // phase near 0 at the end): the last apsides are sound and stay
    // unmarked, the largest smoothed deviation among them.
    {"e 1e-4 at phi0 1.57", 1e-4, 2.0, 1.57, 0.0, kReferenced,
     [](const TStudyRecord& study) {
         const TReferenceRecord& reference = ReferenceOf(study);
         EXPECT_TRUE(reference.DeviationMarked.empty());
         EXPECT_TRUE(reference.SmoothedDeviationMarked.empty());
         EXPECT_NEAR(*study.Accuracy.SmoothedReferenceMaxDeviation, 24.9, 0.1);
     }},
    // The run's eccentricity passes near 0 as its apsis line turns: its
    // apsides at 1.48 to 2.01 days fade, and the 111 m smoothed deviation
    // over them is marked.
    {"e 1e-4 at phi0 3.14", 1e-4, 2.0, 3.14, 0.0, kReferenced,
     [](const TStudyRecord& study) {
         const TReferenceRecord& reference = ReferenceOf(study);
         ASSERT_EQ(reference.DeviationMarked.size(), reference.Deviation.size());
         for (const double day : {1.484, 1.655, 1.780, 2.012}) {
             bool found = false;
             for (std::size_t k = 0; k < reference.Deviation.size(); ++k) {
                 if (std::fabs(reference.Deviation[k].X - day) < 0.005) {
                     found = true;
                     EXPECT_TRUE(reference.DeviationMarked[k]) << "at day " << day;
                 }
             }
             EXPECT_TRUE(found) << "no point at day " << day;
         }
         EXPECT_LT(LargestUnmarked(*reference.SmoothedDeviation, reference.SmoothedDeviationMarked), 100.0);
     }},
    // A period of some 25 days: paired within a nominal quarter, no point paired.
    {"dv 1500", 0.005, 2.0, 1.57, 1500.0, kReferenced,
     [](const TStudyRecord& study) {
         EXPECT_EQ(ReferenceOf(study).Unpaired, 0u);
         ASSERT_TRUE(study.Accuracy.ReferenceMaxDeviation);
         EXPECT_GT(*study.Accuracy.ReferenceMaxDeviation, 6e6);
         EXPECT_EQ(study.Accuracy.Note, "");
     }},
    {"e 1e-4 at dt 10", 1e-4, 10.0, 1.639, 0.0, kChecked,
     [](const TStudyRecord& study) {
         EXPECT_NEAR(*study.Accuracy.ErrorCheckRatio, 0.79, 0.01);
         EXPECT_NEAR(*study.Accuracy.SmoothedErrorCheckRatio, 0.72, 0.01);
         EXPECT_TRUE(Holds(study.Accuracy.Note, kOutsideFirstOrder));
     }},
    {"e 0.9 at dt 4", 0.9, 4.0, 1.57, 0.0, kChecked,
     [](const TStudyRecord& study) {
         EXPECT_NEAR(*study.Accuracy.ErrorCheckRatio, 3.38, 0.01);
         EXPECT_NEAR(*study.Accuracy.SmoothedErrorCheckRatio, 2.22, 0.01);
         EXPECT_EQ(study.Accuracy.Note, kOutsideFirstOrder);
     }},
    {"dt 40", 0.005, 40.0, 1.57, 0.0, kChecked,
     [](const TStudyRecord& study) {
         EXPECT_NEAR(*study.Accuracy.ErrorCheckRatio, 2.75, 0.01);
         EXPECT_NEAR(*study.Accuracy.SmoothedErrorCheckRatio, 2.32, 0.01);
         EXPECT_EQ(study.Accuracy.Note, kOutsideFirstOrder);
     }},
};

class AccuracyRegime : public testing::TestWithParam<TRegimeCase> {};

TEST_P(AccuracyRegime, GivesItsFigureOrNote)
{
    const TRegimeCase& c = GetParam();
    const TOrbitInputs inputs{c.Eccentricity, c.Step, c.Angle, c.VelocityIncrement, true, pmHalfSumOfApsides};
    const TStudyRecord study = StudyRecord(StudyRun(inputs, c.Options), c.Options);
    ASSERT_EQ(study.Record.Outcome, TRunOutcome::Finished);
    c.Expect(study);
}

INSTANTIATE_TEST_SUITE_P(IssueCases, AccuracyRegime, testing::ValuesIn(kRegimeCases),
                         [](const testing::TestParamInfo<TRegimeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
