#include "orbit/errors.h"
#include "orbit/run.h"
#include "orbit/smoothing.h"

#include "failure_message.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kA = 26656000.0;

struct RunOutcome {
    TMemorySeries series;
    bool smoothingAllowed = false;
};

RunOutcome RunOf(const TOrbitInputs& in)
{
    RunOutcome out;
    out.smoothingAllowed = RunCalculation(in, out.series);
    return out;
}

void ExpectAscendingX(const TMemorySeries& s)
{
    for (int i = 1; i < s.Count(); ++i)
        ASSERT_LE(s.X(i - 1), s.X(i)) << "at " << i;
}

// The drift turns the line of apsides, so consecutive half-sums alternate
// by a few hundred metres about a; the smoothing cancels that and leaves a
// slow evolution within ten metres or so.
TEST(Run, HalfSumOfApsidesAtTheDefaults)
{
    RunOutcome run = RunOf(DefaultInputs());
    ASSERT_EQ(run.series.Count(), 109);
    EXPECT_TRUE(run.smoothingAllowed);
    EXPECT_NEAR(run.series.X(0), 0.25, 0.01); // the first apocentre, half a period in
    EXPECT_NEAR(run.series.Y(0), kA, 10.0);
    for (int i = 0; i < run.series.Count(); ++i)
        EXPECT_NEAR(run.series.Y(i), kA, 400.0) << "point " << i;
    ExpectAscendingX(run.series);

    TMemorySeries smoothed;
    std::vector<double> smoothX;
    std::vector<double> smoothY;
    SmoothApsisSeries(run.series, smoothed, smoothX, smoothY);
    ASSERT_EQ(smoothed.Count(), 107);
    for (int i = 0; i < smoothed.Count(); ++i)
        EXPECT_NEAR(smoothed.Y(i), kA, 15.0) << "point " << i;
}

TEST(Run, AxisMinusRadiusSamplesEvery1000SecondsPlusOneStep)
{
    const RunOutcome run = RunOf(DefaultInputs(pmAxisMinusRadius));
    ASSERT_GE(run.series.Count(), 3); // how many: SampleCountTest
    EXPECT_FALSE(run.smoothingAllowed);
    // Samples at t = 1000, 2002, 3004, ... s: the counter restarts at 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.series.X(i), static_cast<double>((1000.0L + 1002.0L * i) / 86400.0L));
    EXPECT_LT(run.series.Y(0), kA * 0.005);
    EXPECT_GT(run.series.Y(0), kA * 0.005 - 2000.0);
    ExpectAscendingX(run.series);
}

TEST(Run, AxisMinusHalfSumMirrorsTheHalfSum)
{
    const RunOutcome halfSum = RunOf(DefaultInputs(pmHalfSumOfApsides));
    const RunOutcome minus = RunOf(DefaultInputs(pmAxisMinusHalfSum));
    EXPECT_FALSE(minus.smoothingAllowed);
    ASSERT_EQ(minus.series.Count(), halfSum.series.Count());
    for (int i = 0; i < minus.series.Count(); ++i) {
        EXPECT_EQ(minus.series.X(i), halfSum.series.X(i));
        EXPECT_NEAR(minus.series.Y(i), kA - halfSum.series.Y(i), 1e-8);
    }
}



// How many samples pmAxisMinusRadius takes, and when the last one falls.
// K dt is compared with 1000 exactly: with n the integer that makes n dt
// exactly 1000 in extended precision, the samples come at the steps
// I = n + (n + 1) k, up to the last step N, the first to end past 2363050 s;
// with no such n there is none. Neither the orbit nor the drift matters: the
// drift is off where the run is long, because it is then cheaper.
struct TSampleCountCase {
    const char* Name; // a test name: letters, digits, underscores
    double Step;
    double Eccentricity;
    bool DriftOn;
    int Count;
    double LastSampleTime; // s
    const char* Why;
};

void PrintTo(const TSampleCountCase& c, std::ostream* os) { *os << c.Name << ": " << c.Why; }
std::string NameOf(const testing::TestParamInfo<TSampleCountCase>& info) { return info.param.Name; }

const TSampleCountCase kSampleCounts[] = {
    {"Step2", 2.0, 0.005, true, 2358, 2362714.0, "n = 500, N = 1181526: I = 500 + 501 k, k <= 2357"},
    {"Step0_5", 0.5, 0.005, false, 2361, 2362180.0, "n = 2000, N = 4726101: I = 2000 + 2001 k, k <= 2360"},
    {"Step1", 1.0, 0.005, false, 2360, 2362359.0, "n = 1000, N = 2363051: I = 1000 + 1001 k, k <= 2359"},
    {"Step2_5", 2.5, 0.005, true, 2357, 2362890.0, "n = 400, N = 945221: I = 400 + 401 k, k <= 2356"},
    {"Step4", 4.0, 0.005, true, 2353, 2362408.0, "n = 250, N = 590763: I = 250 + 251 k, k <= 2352"},
    {"Step5", 5.0, 0.005, true, 2351, 2362750.0, "n = 200, N = 472611: I = 200 + 201 k, k <= 2350"},
    // A circle keeps so coarse a scheme stable.
    {"Step500", 500.0, 0.0, false, 1576, 2363500.0, "n = 2, N = 4727: I = 2 + 3 k, k <= 1575; the last step samples"},
    {"Step1000", 1000.0, 0.0, false, 1182, 2363000.0, "n = 1, N = 2364: I = 1 + 2 k, k <= 1181"},
    {"Step0_1", 0.1, 0.005, false, 0, 0.0, "the double 0.1 is above 0.1: 10000 dt = 1000 + 5.6e-14"},
    {"Step0_2", 0.2, 0.005, false, 0, 0.0, "the double 0.2 is above 0.2: 5000 dt = 1000 + 5.6e-14"},
    {"Step3", 3.0, 0.005, true, 0, 0.0, "1000 / 3 is no integer"},
    {"Step1e6", 1e6, 0.0, false, 0, 0.0, "K dt >= 1e6 from the first step; N = 3"},
};

class SampleCountTest : public testing::TestWithParam<TSampleCountCase> {};

TEST_P(SampleCountTest, CountAndLastSample)
{
    const TSampleCountCase& k = GetParam();
    TOrbitInputs in = DefaultInputs(pmAxisMinusRadius);
    in.Step = k.Step;
    in.Eccentricity = k.Eccentricity;
    in.DriftOn = k.DriftOn;
    const RunOutcome run = RunOf(in);
    ASSERT_EQ(run.series.Count(), k.Count);
    EXPECT_FALSE(run.smoothingAllowed);
    if (k.Count == 0)
        return;
    EXPECT_EQ(run.series.X(0), static_cast<double>(1000.0L / 86400.0L));
    EXPECT_EQ(run.series.X(k.Count - 1), static_cast<double>(static_cast<long double>(k.LastSampleTime) / 86400.0L));
    ExpectAscendingX(run.series);
}

INSTANTIATE_TEST_SUITE_P(Steps, SampleCountTest, testing::ValuesIn(kSampleCounts), NameOf);

TEST(Run, WithoutDriftTheHalfSumStaysOnTheAxis)
{
    TOrbitInputs in = DefaultInputs();
    in.DriftOn = false;
    const RunOutcome run = RunOf(in);
    ASSERT_GT(run.series.Count(), 100);
    for (int i = 0; i < run.series.Count(); ++i)
        EXPECT_NEAR(run.series.Y(i), kA, 20.0) << "point " << i;
    // The scheme's error alternates in sign from one apsis to the next.
    for (int i = 1; i < run.series.Count(); ++i)
        EXPECT_LT((run.series.Y(i) - kA) * (run.series.Y(i - 1) - kA), 0.0) << "point " << i;
}

TEST(Run, StartAngleMattersOnlyWithTheDrift)
{
    for (bool driftOn : {true, false}) {
        SCOPED_TRACE(driftOn);
        TOrbitInputs a = DefaultInputs(pmAxisMinusRadius);
        a.DriftOn = driftOn;
        TOrbitInputs b = a;
        b.StartAngle = 0.0;
        const RunOutcome ra = RunOf(a);
        const RunOutcome rb = RunOf(b);
        ASSERT_EQ(ra.series.Count(), rb.series.Count());
        bool identical = true;
        for (int i = 0; i < ra.series.Count(); ++i)
            identical = identical && ra.series.Y(i) == rb.series.Y(i);
        EXPECT_EQ(identical, !driftOn);
    }
}

TEST(Run, NegativeEccentricityStartsAtTheApocentre)
{
    TOrbitInputs in = DefaultInputs();
    in.Eccentricity = -0.005;
    const RunOutcome run = RunOf(in);
    ASSERT_GT(run.series.Count(), 0);
    EXPECT_EQ(run.series.X(0), 0.0);
    EXPECT_EQ(run.series.Y(0), static_cast<double>((1.0L - 0.005L * 0.005L) * kA / 0.995L));
    EXPECT_NEAR(run.series.Y(0), kA * 1.005, 1e-6);
}

TEST(Run, AnEscapingOrbitHasNoApsisYetAllowsTheSmoothing)
{
    TOrbitInputs in = DefaultInputs();
    in.VelocityIncrement = 5000.0;
    const RunOutcome run = RunOf(in);
    EXPECT_EQ(run.series.Count(), 0);
    EXPECT_TRUE(run.smoothingAllowed);
}

struct FaultCase {
    const char* name;
    double e;
    double dV;
    const char* message;
    double phi0 = 1.57;
    bool driftOn = true;
};

TEST(Run, FaultsEndTheRunWithTheirMessage)
{
    const FaultCase cases[] = {
        {"e = 1", 1.0, 0.0, "Floating point division by zero"},
        {"e = 1.5", 1.5, 0.0, "Invalid floating point operation"},
        {"e = -1", -1.0, 0.0, "Invalid floating point operation"},
        {"huge dV", 0.005, 1e300, "Floating point overflow"},
        // A NaN is an invalid operation at the first sine or cosine it reaches.
        {"NaN e", std::nan(""), 0.0, "Invalid floating point operation"},
        {"NaN dV", 0.005, std::nan(""), "Invalid floating point operation"},
        // The drift terms are formed even with the drift off, as zero times a cosine.
        {"NaN phi0, drift off", 0.005, 0.0, "Invalid floating point operation", std::nan(""), false},
    };
    for (const FaultCase& k : cases) {
        SCOPED_TRACE(k.name);
        TOrbitInputs in = DefaultInputs();
        in.Eccentricity = k.e;
        in.VelocityIncrement = k.dV;
        in.StartAngle = k.phi0;
        in.DriftOn = k.driftOn;
        TMemorySeries series;
        EXPECT_EQ(MessageOf<TFloatFault>([&] { RunCalculation(in, series); }), k.message);
        EXPECT_EQ(series.Count(), 0);
    }
}

TEST(Run, AFaultPartWayKeepsThePointsFoundBeforeIt)
{
    TOrbitInputs in = DefaultInputs();
    in.VelocityIncrement = -3000.0; // falls towards the centre
    TMemorySeries series;
    EXPECT_THROW(RunCalculation(in, series), TFloatFault);
    EXPECT_GT(series.Count(), 10);
    ExpectAscendingX(series);
}

TEST(Run, RefusesAStepThatCannotReachTheEnd)
{
    struct Case {
        double dt;
        std::string message;
    };
    const Case cases[] = {
        {0.0, StepNotPositiveMessage},
        {-2.0, StepNotPositiveMessage},
        {std::nan(""), StepNotPositiveMessage},
        {1e-9, StepTooSmallMessage()},
        {0.0011, StepTooSmallMessage()}, // 2^31 - 1 steps end at 2362232 s
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dt);
        TOrbitInputs in = DefaultInputs();
        in.Step = k.dt;
        TMemorySeries series;
        EXPECT_EQ(MessageOf<TStepRefused>([&] { RunCalculation(in, series); }), k.message);
    }
    // A fault of the start values comes before the refusal.
    TOrbitInputs both = DefaultInputs();
    both.Eccentricity = 1.0;
    both.Step = 0.0;
    TMemorySeries series;
    EXPECT_THROW(RunCalculation(both, series), TFloatFault);
}


// The refusal names the smallest step accepted: 2^31 - 1 steps of it pass
// the end time, one double less does not, and the number as written (five
// digits, rounded up) is accepted while the one below it is refused.
TEST(Run, TheTooSmallStepsRefusalNamesTheSmallestStepAccepted)
{
    const double smallest = SmallestStep();
    EXPECT_NO_THROW(RefuseEndlessStep(smallest));
    EXPECT_THROW(RefuseEndlessStep(std::nextafter(smallest, 0.0)), TStepRefused);
    EXPECT_GT(2147483647.0L * smallest, RunEndTime);
    EXPECT_EQ(StepTooSmallMessage(), "Шаг интегрирования слишком мал: счётчик шагов переполнится до конца "
                                     "расчёта; наименьший допустимый шаг 0,0011004 с");
    EXPECT_NO_THROW(RefuseEndlessStep(0.0011004));
    EXPECT_THROW(RefuseEndlessStep(0.0011003), TStepRefused);

    // The same limit whatever precision the caller's x87 unit rounds to.
    const auto accepted = [](double dt) {
        try {
            RefuseEndlessStep(dt);
            return true;
        } catch (const TStepRefused&) {
            return false;
        }
    };
    SetX87Precision(0x0000);
    const bool smallestAccepted = accepted(smallest);
    const bool belowAccepted = accepted(std::nextafter(smallest, 0.0));
    SetX87Precision(0x0300);
    EXPECT_TRUE(smallestAccepted);
    EXPECT_FALSE(belowAccepted);
}

TEST(Run, ReportsItsProgressWithoutChangingTheResult)
{
    const RunOutcome plain = RunOf(DefaultInputs());
    std::vector<double> shares;
    TMemorySeries series;
    RunCalculation(DefaultInputs(), series, [&](double share) {
        shares.push_back(share);
        std::feraiseexcept(FE_INVALID); // an observer's own arithmetic is no fault of the run
        return true;
    });
    ASSERT_EQ(shares.size(), 1181526u / 65536u);
    EXPECT_DOUBLE_EQ(shares.front(), 65536.0 * 2.0 / 2363050.0);
    for (std::size_t i = 1; i < shares.size(); ++i)
        EXPECT_LT(shares[i - 1], shares[i]);
    EXPECT_LT(shares.back(), 1.0);
    ASSERT_EQ(series.Count(), plain.series.Count());
    for (int i = 0; i < series.Count(); ++i)
        EXPECT_EQ(series.Y(i), plain.series.Y(i));
}

// The run works in its own environment and gives the caller's back, flags,
// rounding and trap masks included, whether it ends or faults.
TEST(Run, LeavesTheFloatingPointEnvironmentAsItFoundIt)
{
    const RunOutcome reference = RunOf(DefaultInputs(pmAxisMinusRadius));
    for (bool faulting : {false, true}) {
        SCOPED_TRACE(faulting);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetround(FE_UPWARD);
        std::feraiseexcept(FE_UNDERFLOW);
        feenableexcept(FE_INVALID); // a trap would kill the process
        TOrbitInputs in = DefaultInputs(pmAxisMinusRadius);
        if (faulting)
            in.Eccentricity = 1.5;
        TMemorySeries series;
        bool faulted = false;
        try {
            RunCalculation(in, series);
        } catch (const TFloatFault&) {
            faulted = true;
        }
        const int traps = fegetexcept();
        const int round = std::fegetround();
        const int flags = std::fetestexcept(FE_ALL_EXCEPT);
        fedisableexcept(FE_ALL_EXCEPT);
        std::fesetround(FE_TONEAREST);
        std::feclearexcept(FE_ALL_EXCEPT);

        EXPECT_EQ(faulted, faulting);
        EXPECT_EQ(traps, FE_INVALID);
        EXPECT_EQ(round, FE_UPWARD);
        EXPECT_EQ(flags, FE_UNDERFLOW);
        if (!faulting) {
            ASSERT_EQ(series.Count(), reference.series.Count());
            for (int i = 0; i < series.Count(); ++i)
                ASSERT_EQ(series.Y(i), reference.series.Y(i)) << "point " << i;
        }
    }
}

// A caller that traps invalid operations gets a signalling NaN step refused
// in every mode, never trapped on its way into the run.
TEST(Run, SignallingNanStepIsRefusedUnderTraps)
{
    for (TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusRadius, pmAxisMinusHalfSum}) {
        SCOPED_TRACE(mode);
        TOrbitInputs in = DefaultInputs(mode);
        in.Step = std::numeric_limits<double>::signaling_NaN();
        TMemorySeries series;
        feenableexcept(FE_INVALID); // a trap would kill the process
        bool refused = false;
        try {
            RunCalculation(in, series);
        } catch (const TStepRefused&) {
            refused = true;
        }
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_TRUE(refused);
        EXPECT_EQ(series.Count(), 0);
    }
}

} // namespace
