/*
 * Pins the arithmetic of the orbit integrator, from the run constants and start values to single
 * steps and long chains of them. The constants and the inputs give a start state; each step turns
 * a state and its step number into the next state and time. Results are compared exactly, and
 * tolerances appear only against closed forms that round differently. Faults are provoked by bad
 * inputs or hand-damaged states and told apart by their text.
 */
#include "orbit/errors.h"
#include "orbit/integrator.h"
#include "orbit/step_formulas.h"

#include "failure_message.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

const TOrbitInputs kDefaults = DefaultInputs();

TEST(RunConstants, FormedExactly)
{
    const TRunConstants on = MakeRunConstants(true);
    EXPECT_EQ(on.SemiMajorAxis, 26656000.0);
    EXPECT_EQ(on.GravParam, 400200000000000.0);
    EXPECT_EQ(on.DriftAmplitude, 2.83e-5);
    // Expected as the extended literal rounded to a double, whose bits need not match those of the
    // plain double literal.
    EXPECT_EQ(on.DriftPeriodDays, static_cast<double>(27.35L));
    EXPECT_EQ(on.TwoPiApprox, static_cast<double>(6.28318L));
    EXPECT_EQ(on.SecondsPerDay, 86400.0);
    EXPECT_EQ(MakeRunConstants(false).DriftAmplitude, 0.0);
}

TEST(RunConstants, PowersOfTenBySquaring)
{
    EXPECT_EQ(PowerOfTen(0), 1.0L);
    EXPECT_EQ(PowerOfTen(7), 1e7L);
    EXPECT_EQ(PowerOfTen(24), 1e24L); // 5^24 < 2^64: exact in extended
    // A negative power is one over the exact positive power, so it is rounded once; multiplying
    // rounded tenths would gather error.
    EXPECT_EQ(PowerOfTen(-5), 1.0L / 100000.0L);
    EXPECT_EQ(PowerOfTen(-11), 1.0L / 100000000000.0L);
}

TEST(InitialState, StartsAtTheApsisMovingHorizontally)
{
    const TRunConstants c = MakeRunConstants(true);
    struct Case {
        double e;
        double dV;
    };
    for (const Case k : {Case{0.005, 0.0}, Case{0.0, 0.0}, Case{-0.005, 0.0}, Case{0.3, 12.5}}) {
        SCOPED_TRACE(k.e);
        const TOrbitInputs in{k.e, 2.0, 1.57, k.dV, true, pmHalfSumOfApsides};
        const TInitialState start = InitialState(in, c);
        const long double a = c.SemiMajorAxis;
        // p is rounded to a double before the radius is taken from it, so the exact check must
        // round here too. For e = 0.005, p = 26655333.6 and p / 1.005 = 26522720 = a (1 - e).
        const double p = static_cast<double>((1.0L - static_cast<long double>(k.e) * k.e) * a);
        EXPECT_EQ(start.SemiLatusRectum, p);
        EXPECT_EQ(start.State.Radius, static_cast<double>(p / (1.0L + k.e)));
        EXPECT_NEAR(start.State.Radius, c.SemiMajorAxis * (1.0 - k.e), 1e-6);
        // Speed at the near apsis of a Kepler orbit; a negative e makes the same formula give the
        // far one. The increment is added afterwards and leaves the radius alone.
        const double kepler = std::sqrt(c.GravParam / c.SemiMajorAxis * (1.0 + k.e) / (1.0 - k.e));
        EXPECT_NEAR(start.State.Speed, kepler + k.dV, 1e-9);
        EXPECT_EQ(start.State.TransverseSpeed, start.State.Speed);
        EXPECT_EQ(start.State.PolarAngle, 0.0);
        EXPECT_EQ(start.State.PathAngle, 0.0);
        EXPECT_EQ(start.State.RadialSpeed, 0.0);
    }
    // On the circle the start speed is the circular speed.
    const TInitialState circle = InitialState(TOrbitInputs{0.0, 2.0, 0.0, 0.0, false, pmHalfSumOfApsides}, c);
    EXPECT_EQ(circle.State.Speed, static_cast<double>(std::sqrt(static_cast<long double>(c.GravParam) / c.SemiMajorAxis)));
}

// Each fault is named by its first faulting operation, whatever else
// faults later in the same formula or step.
TEST(Faults, StartValuesNameTheFirstFault)
{
    const TRunConstants c = MakeRunConstants(true);
    struct Case {
        double e;
        const char* message;
    };
    const Case cases[] = {
        {1.0, "Floating point division by zero"},  // p = 0, then mu / p
        {1.5, "Invalid floating point operation"}, // p < 0, sqrt of a negative
        {-1.0, "Invalid floating point operation"}, // r0 = 0 / 0, before mu / 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.e);
        TOrbitInputs in = kDefaults;
        in.Eccentricity = k.e;
        EXPECT_EQ(MessageOf<TFloatFault>([&] { InitialState(in, c); }), k.message);
    }
}

TEST(Faults, StepNamesTheFirstFault)
{
    const TRunConstants c = MakeRunConstants(true);
    const TOrbitState start = InitialState(kDefaults, c).State;
    struct Case {
        const char* name;
        TOrbitState state;
        const char* message;
    };
    TOrbitState noTransverse = start;
    noTransverse.TransverseSpeed = 0.0; // g dt / Vt divides by zero
    noTransverse.Speed = 0.0;
    TOrbitState atCentre = start;
    atCentre.Radius = 0.0; // Vt dt / 0 comes first; inf - inf follows later in g
    TOrbitState huge = start;
    // With a 2 s step the squared speed, 1e600, still fits extended precision; the overflow comes
    // when the radius, about 7.5e592, is stored as a double.
    huge.TransverseSpeed = 1e300; // the new radius is beyond the double range
    const Case cases[] = {
        {"transverse speed 0", noTransverse, "Floating point division by zero"},
        {"radius 0", atCentre, "Floating point division by zero"},
        {"overflowing radius", huge, "Floating point overflow"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(MessageOf<TFloatFault>([&] { IntegrateStep(k.state, kDefaults, c, 1); }), k.message);
    }
}

TEST(Faults, FlagsRaisedBeforeAStepAreNotItsFault)
{
    const TRunConstants c = MakeRunConstants(true);
    const TOrbitState start = InitialState(kDefaults, c).State;
    const TStepResult clean = IntegrateStep(start, kDefaults, c, 1);
    // The status flags are sticky, so a step that merely read them at its end would take these two
    // for its own and throw.
    std::feraiseexcept(FE_INVALID | FE_DIVBYZERO);
    const TStepResult afterStaleFlags = IntegrateStep(start, kDefaults, c, 1);
    // Keeps the flags raised here from reaching the tests that follow.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(SameBits(clean.State, afterStaleFlags.State));
}

// The fast step and the fault-naming step must be the same arithmetic, and
// leaving out a zero drift must change no bit.
TEST(Step, FastTracedAndIdleDriftPathsAgreeBitForBit)
{
    for (bool driftOn : {true, false}) {
        SCOPED_TRACE(driftOn);
        TOrbitInputs in = kDefaults;
        in.DriftOn = driftOn;
        const TRunConstants c = MakeRunConstants(driftOn);
        TOrbitState state = InitialState(in, c).State;
        for (std::int32_t i = 1; i <= 30000; ++i) {
            const TStepResult fast = IntegrateStep(state, in, c, i);
            // The last argument has the drift terms formed even when their amplitude is zero.
            const TStepResult traced = StepFormulas<TTx>(state, in, c, i, true);
            const TStepResult full = StepFormulas<long double>(state, in, c, i, true);
            ASSERT_TRUE(SameBits(fast.State, traced.State)) << "step " << i;
            ASSERT_TRUE(SameBits(fast.State, full.State)) << "step " << i;
            ASSERT_EQ(fast.Time, traced.Time);
            ASSERT_EQ(fast.Days, traced.Days);
            // All three variants start each step from the same state, so a difference is caught at
            // the step that makes it.
            state = fast.State;
        }
    }
}

TEST(Step, TimeComesFromTheStepCount)
{
    const TRunConstants c = MakeRunConstants(true);
    TOrbitInputs in = kDefaults;
    in.Step = 0.1;
    const TOrbitState start = InitialState(in, c).State;
    const TStepResult step = IntegrateStep(start, in, c, 1000000);
    // One product rounded once; a running sum of 0.1 would gather rounding errors over a million
    // steps.
    EXPECT_EQ(step.Time, static_cast<double>(1000000.0L * 0.1));
    // Days come from the stored, already rounded time, not from the extended product.
    EXPECT_EQ(step.Days, static_cast<double>(static_cast<long double>(step.Time) / 86400.0L));
}

TEST(Step, StartAngleTurnsOnlyTheDrift)
{
    for (bool driftOn : {true, false}) {
        TOrbitInputs a = kDefaults;
        a.DriftOn = driftOn;
        TOrbitInputs b = a;
        b.StartAngle = 0.0;
        const TRunConstants c = MakeRunConstants(driftOn);
        const TOrbitState start = InitialState(a, c).State;
        const TStepResult sa = IntegrateStep(start, a, c, 1);
        const TStepResult sb = IntegrateStep(start, b, c, 1);
        // With the drift on, the states must differ after a single step. The polar angle shows it:
        // the start angle shifts it by only about 1e-17, but the angle itself is still near 3e-4,
        // where a double resolves that.
        EXPECT_EQ(SameBits(sa.State, sb.State), !driftOn) << "drift " << driftOn;
    }
}

} // namespace
