#include "jobs/run_record.h"
#include "tests/support/core_test_support.h"

#include "orbit/errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace {

const TOrbitInputs kDefaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};

// How a record ends, for the inputs the window could be given.
TEST(RunRecord, TellsHowTheRunEnded)
{
    struct Case {
        const char* name;
        TOrbitInputs inputs;
        TRunOutcome outcome;
        const char* message;
        bool smoothingAllowed;
    };
    TOrbitInputs circle = kDefaults;
    circle.Eccentricity = 1.0;
    TOrbitInputs stepZero = kDefaults;
    stepZero.Step = 0.0;
    TOrbitInputs radius = kDefaults;
    radius.Mode = pmAxisMinusRadius;
    const Case cases[] = {
        {"half-sum", kDefaults, TRunOutcome::Finished, "", true},
        {"radius", radius, TRunOutcome::Finished, "", false},
        {"e = 1 faults in the start values", circle, TRunOutcome::Faulted, "Floating point division by zero", false},
        {"step 0 is refused", stepZero, TRunOutcome::Refused, "Шаг интегрирования должен быть положительным", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TRunRecord record = RecordRun(k.inputs);
        EXPECT_EQ(record.Outcome, k.outcome);
        EXPECT_EQ(record.Message, k.message);
        EXPECT_EQ(record.SmoothingAllowed, k.smoothingAllowed);
    }
}

// The one place a run's failures become its outcome: the run's own end
// stands, a refused step and a fault of the orbit become outcomes, and
// anything else is the caller's.
TEST(RunRecord, CatchesOnlyTheRunsOwnFailures)
{
    struct Case {
        const char* name;
        std::function<TRunEnd()> run;
        TRunOutcome outcome;
        const char* message;
        bool smoothingAllowed;
    };
    const Case cases[] = {
        {"its own end", [] { return TRunEnd{TRunOutcome::Stopped, "", true}; }, TRunOutcome::Stopped, "", true},
        {"a refused step", []() -> TRunEnd { throw TStepRefused("шаг"); }, TRunOutcome::Refused, "шаг", false},
        {"a trapped operation", []() -> TRunEnd { throw TFloatFault("Invalid floating point operation"); },
         TRunOutcome::Faulted, "Invalid floating point operation", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TRunEnd end = CaughtOutcome(k.run);
        EXPECT_EQ(end.Outcome, k.outcome);
        EXPECT_EQ(end.Message, k.message);
        EXPECT_EQ(end.SmoothingAllowed, k.smoothingAllowed);
    }
    EXPECT_THROW(CaughtOutcome([]() -> TRunEnd { throw std::bad_alloc(); }), std::bad_alloc);
}

// The record holds exactly the points a plain run appends, also those found
// before a fault.
TEST(RunRecord, HoldsThePointsOfThePlainRun)
{
    TOrbitInputs faulting = kDefaults;
    faulting.VelocityIncrement = -3000.0; // falls towards the centre: a fault after some apsides
    for (TOrbitInputs inputs : {kDefaults, faulting}) {
        for (TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusRadius, pmAxisMinusHalfSum}) {
            inputs.Mode = mode;
            TMemorySeries plain;
            std::string fault;
            try {
                RunCalculation(inputs, plain);
            } catch (const TOrbitError& e) {
                fault = e.what();
            }
            const TRunRecord record = RecordRun(inputs);
            EXPECT_EQ(record.Message, fault);
            EXPECT_TRUE(SamePoints(record.Points, plain.Points())) << "e " << inputs.Eccentricity << " mode " << mode;
        }
    }
}

// A stop leaves the points found before it and forbids the smoothing.
TEST(RunRecord, AStopKeepsThePointsSoFar)
{
    int reports = 0;
    const TRunRecord stopped = RecordRun(kDefaults, [&reports](double) { return ++reports < 3; });
    const TRunRecord whole = RecordRun(kDefaults);
    EXPECT_EQ(stopped.Outcome, TRunOutcome::Stopped);
    EXPECT_FALSE(stopped.SmoothingAllowed);
    ASSERT_GT(stopped.Points.size(), 0u);
    ASSERT_LT(stopped.Points.size(), whole.Points.size());
    const std::vector<TChartPoint> prefix(whole.Points.begin(),
                                          whole.Points.begin() + static_cast<std::ptrdiff_t>(stopped.Points.size()));
    EXPECT_TRUE(SamePoints(stopped.Points, prefix));
    // Three reports: 3 * 65536 steps of 2 s; the next apsis comes after them.
    const double stopDay = 3 * 65536 * 2.0 / 86400.0;
    EXPECT_LE(stopped.Points.back().X, stopDay);
    EXPECT_GT(whole.Points[stopped.Points.size()].X, stopDay - 0.6);
}

} // namespace
