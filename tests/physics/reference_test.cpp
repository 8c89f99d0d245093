#include "physics/reference.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double kA = 26656000.0;
constexpr double kMu = 400200000000000.0;
constexpr double kD = 2.83e-5;
constexpr double kPi = 3.141592653589793;

TReferenceInputs InputsOf(double e, double phi0, bool driftOn, double dV = 0.0,
                          TReferenceSampling sampling = TReferenceSampling::HalfSum)
{
    TReferenceInputs in;
    in.Eccentricity = e;
    in.StartAngle = phi0;
    in.DriftOn = driftOn;
    in.VelocityIncrement = dV;
    in.Sampling = sampling;
    return in;
}

// The radius of the unperturbed orbit t seconds after the pericentre, from
// Kepler's equation M = E - e sin E.
long double KeplerRadius(long double e, long double t)
{
    const long double n = std::sqrt(kMu / (static_cast<long double>(kA) * kA * kA));
    const long double m = n * t;
    long double anomaly = m;
    for (int i = 0; i < 50; ++i)
        anomaly -= (anomaly - e * std::sin(anomaly) - m) / (1 - e * std::cos(anomaly));
    return kA * (1 - e * std::cos(anomaly));
}

// The instants of the run's radius sampling at a 2-s step: 1000, 2002, 3004, ... s.
std::vector<double> RunSampleSeconds()
{
    std::vector<double> seconds;
    for (double t = 1000.0; t <= 2363050.0; t += 1002.0)
        seconds.push_back(t);
    return seconds;
}

TEST(Reference, DriftOffHalfSumIsTheAxisAtEveryApsis)
{
    struct Case {
        double e;
        TReferenceSampling sampling;
        double expected;
    };
    const Case cases[] = {
        {0.005, TReferenceSampling::HalfSum, kA},
        {0.1, TReferenceSampling::HalfSum, kA},
        {0.6, TReferenceSampling::HalfSum, kA},
        {0.1, TReferenceSampling::AxisMinusHalfSum, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "e " << c.e);
        const TReferenceResult r = RunReference(InputsOf(c.e, 1.57, false, 0.0, c.sampling));
        ASSERT_EQ(r.Outcome, TReferenceOutcome::Finished);
        // Two apsides an orbit, about 12 hours, over 27.35 days.
        ASSERT_EQ(r.Points.size(), 109u);
        EXPECT_NEAR(r.Points[0].Days, 0.25, 0.001);
        for (std::size_t i = 0; i < r.Points.size(); ++i) {
            EXPECT_NEAR(r.Points[i].Metres, c.expected, 1e-6) << "point " << i;
            EXPECT_EQ(r.Points[i].Apocentre, i % 2 == 0) << "point " << i;
            EXPECT_NEAR(r.Points[i].Eccentricity, c.e, 1e-12) << "point " << i;
        }
        EXPECT_NEAR(r.MeanOsculatingAxis, kA, 1e-6);
    }
}

// The drift shifts the mean osculating axis by -(2 a^3 D / mu)(Omega / n) cos phi0
// from the start, with no secular change.
TEST(Reference, MeanOsculatingAxisTakesTheDriftsOffset)
{
    const double omega = 6.28318 / (27.35 * 86400.0);
    const double n = std::sqrt(kMu / (kA * kA * kA));
    const double amplitude = (2.0 * kA * kA * kA * kD / kMu) * (omega / n);
    ASSERT_NEAR(amplitude, 49.0, 0.1);
    for (double phi0 : {0.0, kPi}) {
        SCOPED_TRACE(testing::Message() << "phi0 " << phi0);
        const TReferenceResult r = RunReference(InputsOf(0.005, phi0, true));
        ASSERT_EQ(r.Outcome, TReferenceOutcome::Finished);
        EXPECT_NEAR(r.MeanOsculatingAxis, kA - amplitude * std::cos(phi0), 1.0);
    }
}

TEST(Reference, SamplesTheRadiusAtTheGivenInstants)
{
    // At the start, exactly at step ends and between them, and at the end
    // time; an instant beyond the end is not reached.
    TReferenceInputs in = InputsOf(0.1, 1.57, false, 0.0, TReferenceSampling::AxisMinusRadius);
    in.SampleSeconds = {0.0, 1000.0, 2002.0, 2002.0, 43210.5, 100000.0, 2363050.0, 2363051.0};
    const TReferenceResult r = RunReference(in);
    ASSERT_EQ(r.Outcome, TReferenceOutcome::Finished);
    ASSERT_EQ(r.Points.size(), in.SampleSeconds.size() - 1);
    EXPECT_DOUBLE_EQ(r.Points[0].Metres, kA * 0.1);
    for (std::size_t i = 0; i < r.Points.size(); ++i) {
        const double t = in.SampleSeconds[i];
        EXPECT_EQ(r.Points[i].Days, t / 86400.0) << "instant " << t;
        EXPECT_NEAR(r.Points[i].Metres, static_cast<double>(kA - KeplerRadius(0.1, t)), 1e-4) << "instant " << t;
        EXPECT_FALSE(r.Points[i].Apocentre);
    }
}

// Against the same integration at a quarter of its step: the reference's own
// error stays far below a millimetre, point by point.
TEST(Reference, AgreesWithAFinerIntegrationWithinAMillimetre)
{
    TReferenceInputs radius = InputsOf(0.005, 1.57, true, 0.0, TReferenceSampling::AxisMinusRadius);
    radius.SampleSeconds = RunSampleSeconds();
    const TReferenceInputs cases[] = {InputsOf(0.005, 1.57, true), InputsOf(0.1, 0.0, true),
                                      InputsOf(-0.005, kPi, true, 0.0, TReferenceSampling::AxisMinusHalfSum), radius};
    for (const TReferenceInputs& in : cases) {
        SCOPED_TRACE(testing::Message() << "e " << in.Eccentricity << " phi0 " << in.StartAngle);
        const TReferenceResult coarse = RunReference(in);
        const TReferenceResult fine = RunReferenceRefined(in, 4);
        ASSERT_EQ(coarse.Outcome, TReferenceOutcome::Finished);
        ASSERT_EQ(coarse.Points.size(), fine.Points.size());
        ASSERT_GT(coarse.Points.size(), 100u);
        for (std::size_t i = 0; i < coarse.Points.size(); ++i) {
            EXPECT_NEAR(coarse.Points[i].Metres, fine.Points[i].Metres, 1e-3) << "point " << i;
            EXPECT_NEAR(coarse.Points[i].Days, fine.Points[i].Days, 1e-9) << "point " << i;
            EXPECT_EQ(coarse.Points[i].Apocentre, fine.Points[i].Apocentre) << "point " << i;
        }
        EXPECT_NEAR(coarse.MeanOsculatingAxis, fine.MeanOsculatingAxis, 1e-3);
    }
}

// Starting at the apocentre, the radius first decreases: the start itself is
// the first apsis, its half-sum r0 with itself.
TEST(Reference, NegativeEccentricityGivesAnApsisAtTheStart)
{
    const double r0 = 26789280.0; // a (1 - e), e = -0.005
    struct Case {
        TReferenceSampling sampling;
        double first;
        double later;
    };
    const Case cases[] = {{TReferenceSampling::HalfSum, r0, kA}, {TReferenceSampling::AxisMinusHalfSum, kA - r0, 0.0}};
    for (const Case& c : cases) {
        const TReferenceResult r = RunReference(InputsOf(-0.005, 0.0, false, 0.0, c.sampling));
        ASSERT_EQ(r.Outcome, TReferenceOutcome::Finished);
        ASSERT_EQ(r.Points.size(), 110u);
        EXPECT_EQ(r.Points[0].Days, 0.0);
        EXPECT_EQ(r.Points[0].Metres, c.first);
        EXPECT_TRUE(r.Points[0].Apocentre);
        EXPECT_NEAR(r.Points[1].Days, 0.25, 0.001);
        EXPECT_FALSE(r.Points[1].Apocentre);
        EXPECT_NEAR(r.Points[1].Metres, c.later, 1e-6);
    }
}

// A circular start passes r0 without an extremum: whichever way the drift
// moves the radius, the first apsis comes a good part of an orbit later,
// of the kind the radius heads for, its eccentricity that of a circle
// just disturbed.
TEST(Reference, CircularStartIsNoApsis)
{
    struct Case {
        double phi0;
        bool firstApocentre; // the drift moves the radius out first
    };
    for (const Case& c : {Case{1.57, true}, Case{4.7, false}, Case{0.0, true}, Case{3.14, false}}) {
        SCOPED_TRACE(testing::Message() << "phi0 " << c.phi0);
        const TReferenceResult r = RunReference(InputsOf(0.0, c.phi0, true));
        ASSERT_EQ(r.Outcome, TReferenceOutcome::Finished);
        ASSERT_GE(r.Points.size(), 2u);
        EXPECT_GT(r.Points[0].Days, 0.1);
        EXPECT_EQ(r.Points[0].Apocentre, c.firstApocentre);
        EXPECT_LT(r.Points[0].Eccentricity, 1e-5);
        EXPECT_GT(r.Points[1].Eccentricity, r.Points[0].Eccentricity);
    }
}

// A speed increment that cancels the start speed exactly: an eccentricity
// whose Kepler speed at r0 is a double already, so that -V0 leaves exactly 0.
double CancellingIncrement(double& e)
{
    for (int i = 1; i < 1000000; ++i) {
        e = i / 1048576.0;
        const double p = static_cast<double>((1.0L - static_cast<long double>(e) * e) * kA);
        const long double speed = std::sqrt((kMu / static_cast<long double>(p)) * ((static_cast<long double>(e) * e + 1.0L) + 2.0L * e));
        if (static_cast<long double>(static_cast<double>(speed)) == speed)
            return -static_cast<double>(speed);
    }
    return 0.0;
}

TEST(Reference, RefusesWhatTheRunRefuses)
{
    double cancellingE = 0.0;
    const double cancellingDV = CancellingIncrement(cancellingE);
    ASSERT_NE(cancellingDV, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TReferenceInputs cases[] = {
        InputsOf(1.0, 1.57, true),  InputsOf(1.5, 1.57, true),        InputsOf(-1.0, 1.57, true),
        InputsOf(nan, 1.57, true),  InputsOf(0.005, inf, true),       InputsOf(0.005, 1.57, true, -inf),
        InputsOf(cancellingE, 1.57, true, cancellingDV),
    };
    for (const TReferenceInputs& in : cases) {
        SCOPED_TRACE(testing::Message() << "e " << in.Eccentricity << " phi0 " << in.StartAngle << " dV "
                                        << in.VelocityIncrement);
        const TReferenceResult r = RunReference(in);
        EXPECT_EQ(r.Outcome, TReferenceOutcome::Refused);
        EXPECT_FALSE(r.Message.empty());
        EXPECT_TRUE(r.Points.empty());
    }
    // A speed off zero by one unit in the last place is no refusal: the
    // orbit falls onto the centre.
    const TReferenceResult nearZero = RunReference(InputsOf(cancellingE, 1.57, true, std::nextafter(cancellingDV, 0.0)));
    EXPECT_EQ(nearZero.Outcome, TReferenceOutcome::Collided);

    TReferenceInputs descending = InputsOf(0.005, 1.57, true, 0.0, TReferenceSampling::AxisMinusRadius);
    for (const std::vector<double>& instants :
         {std::vector<double>{1000.0, 999.0}, std::vector<double>{-1.0}, std::vector<double>{nan}}) {
        descending.SampleSeconds = instants;
        EXPECT_EQ(RunReference(descending).Outcome, TReferenceOutcome::Refused);
    }
}

TEST(Reference, ReportsEscapesAndFallsInWordsKeepingThePointsFound)
{
    struct Case {
        TReferenceInputs inputs;
        TReferenceOutcome outcome;
        std::size_t points;
    };
    // 1800 m/s more escapes (the escape speed at r0 is about 1.41 V0 = 5490 m/s);
    // 5 m/s left of about 3890 m/s falls from the apocentre, which counts as an apsis.
    const Case cases[] = {
        {InputsOf(0.005, 1.57, true, 1800.0), TReferenceOutcome::Escaped, 0},
        {InputsOf(0.005, 1.57, true, 5.0 - 3894.4), TReferenceOutcome::Collided, 1},
        {InputsOf(0.995, 1.57, true), TReferenceOutcome::Collided, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "e " << c.inputs.Eccentricity << " dV " << c.inputs.VelocityIncrement);
        const TReferenceResult r = RunReference(c.inputs);
        EXPECT_EQ(r.Outcome, c.outcome);
        EXPECT_FALSE(r.Message.empty());
        EXPECT_EQ(r.Points.size(), c.points);
        EXPECT_EQ(r.MeanOsculatingAxis, 0.0);
    }
}

// The x87 control word, for the caller's reduced precision and traps.
unsigned short X87Control()
{
    unsigned short control = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    return control;
}

void SetX87Control(unsigned short control)
{
    asm volatile("fldcw %0" : : "m"(control));
}

TEST(Reference, RunsUnderACallersTrapsAndGivesItsEnvironmentBack)
{
    const TReferenceInputs in = InputsOf(0.005, 1.57, true);
    const TReferenceResult clean = RunReference(in);

    std::fenv_t original;
    std::fegetenv(&original);
    // Traps on invalid, division by zero and overflow, 24-bit precision and
    // rounding toward zero: the reference must neither fault nor round otherwise.
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    std::fesetround(FE_TOWARDZERO);
    SetX87Control(static_cast<unsigned short>(X87Control() & ~0x0300)); // precision control 00: 24 bits
    const unsigned short control = X87Control();
    const int traps = fegetexcept();
    const int rounding = std::fegetround();

    const TReferenceResult trapped = RunReference(in);
    const TReferenceResult escaped = RunReference(InputsOf(0.005, 1.57, true, 1800.0));
    const TReferenceResult refused = RunReference(InputsOf(std::numeric_limits<double>::quiet_NaN(), 1.57, true));

    const unsigned short controlAfter = X87Control();
    const int trapsAfter = fegetexcept();
    const int roundingAfter = std::fegetround();
    std::fesetenv(&original);

    EXPECT_EQ(controlAfter, control);
    EXPECT_EQ(trapsAfter, traps);
    EXPECT_EQ(roundingAfter, rounding);
    EXPECT_EQ(escaped.Outcome, TReferenceOutcome::Escaped);
    EXPECT_EQ(refused.Outcome, TReferenceOutcome::Refused);
    ASSERT_EQ(trapped.Points.size(), clean.Points.size());
    for (std::size_t i = 0; i < clean.Points.size(); ++i) {
        EXPECT_EQ(trapped.Points[i].Metres, clean.Points[i].Metres) << "point " << i;
        EXPECT_EQ(trapped.Points[i].Days, clean.Points[i].Days) << "point " << i;
    }
    EXPECT_EQ(trapped.MeanOsculatingAxis, clean.MeanOsculatingAxis);
}

// Runs on worker threads side by side give the points of a run alone.
TEST(Reference, ConcurrentRunsAgreeWithARunAlone)
{
    const TReferenceInputs in = InputsOf(0.005, 1.57, true);
    const TReferenceResult alone = RunReference(in);
    std::vector<TReferenceResult> results(4);
    std::vector<std::thread> workers;
    for (TReferenceResult& result : results)
        workers.emplace_back([&in, &result] { result = RunReference(in); });
    for (std::thread& worker : workers)
        worker.join();
    for (const TReferenceResult& result : results) {
        ASSERT_EQ(result.Points.size(), alone.Points.size());
        for (std::size_t i = 0; i < alone.Points.size(); ++i)
            EXPECT_EQ(result.Points[i].Metres, alone.Points[i].Metres) << "point " << i;
    }
}

} // namespace
