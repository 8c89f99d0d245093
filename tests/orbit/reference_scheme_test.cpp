// The scheme written out a second time, plainly and apart from the core:
// each formula one long double expression in the order it is read (left to
// right, products and quotients before sums and differences), each named
// result rounded to a double where the scheme stores it. Only the x87
// functions are shared with orbit/. The core must give the same bits step
// after step; a few states after many steps are pinned as well, so that a
// change made to both copies alike still shows.

#include "orbit/integrator.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/x87_math.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The run constants as doubles; that the core forms exactly these is its own test.
const long double kAxis = 26656000.0;
const long double kGravParam = 400200000000000.0;
const long double kDriftAmplitude = 2.83e-5;
const long double kDriftPeriodDays = static_cast<double>(27.35L);
const long double kTwoPiApprox = static_cast<double>(6.28318L);

struct TReferenceStep {
    TOrbitState State;
    double Time;
    double Days;
};

TOrbitState ReferenceStart(const TOrbitInputs& in)
{
    const long double e = in.Eccentricity;
    const double p = static_cast<double>((1 - e * e) * kAxis);
    const long double pl = p;
    const double r0 = static_cast<double>(pl / (1 + e));
    const double v0 = static_cast<double>(std::sqrt(kGravParam / pl * (e * e + 1 + 2 * e)) + in.VelocityIncrement);
    return TOrbitState{r0, 0.0, v0, 0.0, v0, 0.0};
}

TReferenceStep ReferenceStep(const TOrbitState& old, const TOrbitInputs& in, std::int32_t stepIndex)
{
    const long double mu = kGravParam;
    const long double D = in.DriftOn ? kDriftAmplitude : 0.0L;
    const long double dt = in.Step;
    const long double phi0 = in.StartAngle;
    const long double r = old.Radius;
    const long double phi = old.PolarAngle;
    const long double V = old.Speed;
    const long double theta = old.PathAngle;
    const long double Vt = old.TransverseSpeed;
    const long double Vr = old.RadialSpeed;

    TReferenceStep next;
    const long double I = stepIndex;
    next.Time = static_cast<double>(I * dt);
    const long double t = next.Time;
    next.Days = static_cast<double>(t / 86400);
    const long double td = next.Days;

    const long double s = x87::Sin(kTwoPiApprox * td / kDriftPeriodDays) * D;
    const long double aT = s * x87::Cos(phi + phi0);
    const long double aR = s * x87::Sin(phi + phi0);
    next.State.PolarAngle = static_cast<double>(phi + Vt * dt / r + aT * dt * dt / (2 * r));
    const long double g = mu / (r * r) - Vt * Vt / r - aR;
    next.State.Radius = static_cast<double>(r + Vr * dt - g * dt * dt / 2);
    const long double rNew = next.State.Radius;
    next.State.Speed = static_cast<double>(std::sqrt(V * V + 2 * mu * (1 / rNew - 1 / r)));
    next.State.PathAngle = static_cast<double>(x87::ArcTan((x87::Tan(theta) - g * dt / Vt) * (rNew / r)));
    const long double VNew = next.State.Speed;
    const long double thetaNew = next.State.PathAngle;
    next.State.TransverseSpeed = static_cast<double>(x87::Cos(thetaNew) * VNew);
    next.State.RadialSpeed = static_cast<double>(x87::Sin(thetaNew) * VNew);
    return next;
}

// A whole run with the sampling rule of its mode.
std::vector<TChartPoint> ReferenceRun(const TOrbitInputs& in)
{
    std::vector<TChartPoint> points;
    const long double dt = in.Step;
    TOrbitState state = ReferenceStart(in);
    double prevApsisRadius = state.Radius;
    std::int32_t K = 1;
    std::int32_t S = +1;
    for (std::int32_t I = 1;; ++I) {
        const TReferenceStep step = ReferenceStep(state, in, I);
        const long double r = state.Radius;
        const long double rNew = step.State.Radius;
        if (in.Mode == pmAxisMinusRadius) {
            if (K * dt == 1000) {
                points.push_back({step.Days, static_cast<double>(kAxis - rNew)});
                K = 0;
            } else {
                K = K + 1;
            }
        } else if (!((rNew - r) * S >= 0)) {
            const long double rp = prevApsisRadius;
            const double y = in.Mode == pmHalfSumOfApsides ? static_cast<double>((rp + r) / 2)
                                                           : static_cast<double>(kAxis - (rp + r) / 2);
            const long double apsisTime = static_cast<double>((I - 1) * dt);
            points.push_back({static_cast<double>(apsisTime / 86400), y});
            S = -S;
            prevApsisRadius = state.Radius;
        }
        state = step.State;
        if (step.Time > 2363050)
            break;
    }
    return points;
}

struct TSchemeCase {
    const char* Name; // a test name: letters, digits, underscores
    TOrbitInputs Inputs;
    int Steps;     // compared one by one from the start
    bool WholeRun; // also a whole run's points in each of the three modes
};

void PrintTo(const TSchemeCase& c, std::ostream* os) { *os << c.Name; }
std::string NameOf(const testing::TestParamInfo<TSchemeCase>& info) { return info.param.Name; }

// Steps of 0.7 and 5 s besides the default 2 s, the drift on and off,
// increments, eccentricities up to 0.7, and whole runs where they are short.
//
// On an orbit the terms a dt dt and g dt dt lie far below the last stored
// bit of phi' and r', so the order of their products shows in no state of a
// run (with dt = 2 s both orders are even exact). The rows "NearlyAtRest..."
// start with the speed cancelled to about 1e-6 m/s and take one long step
// (a few more would fault): the drift's turn is then almost all of phi',
// and the fall a third of r'. Their start angles were picked so that the order
// of (a dt) dt, and of (g dt) dt, decides the last bit stored.
const double kNearlyCancelling = -3874.7264928522904; // dV: V0 is 0x1.0c6f7b43p-20 m/s

const TSchemeCase kSchemeCases[] = {
    {"CircleDriftOff", {0.0, 2.0, 0.0, 0.0, false, pmHalfSumOfApsides}, 20000, false},
    {"CircleDriftOnStep0_7", {0.0, 0.7, 0.0, 0.0, true, pmHalfSumOfApsides}, 20000, false},
    {"Defaults", DefaultInputs(), 20000, false},
    {"Step0_7", {0.005, 0.7, 1.57, 0.0, true, pmHalfSumOfApsides}, 20000, false},
    {"Step5WithIncrement", {0.005, 5.0, 1.57, 12.5, true, pmHalfSumOfApsides}, 20000, false},
    {"ApocentreStartStep5DriftOff", {-0.005, 5.0, 1.57, 0.0, false, pmHalfSumOfApsides}, 5000, false},
    {"E0_7Step5", {0.7, 5.0, 0.3, 0.0, true, pmHalfSumOfApsides}, 20000, false},
    {"E0_7Step0_7DriftOffWithIncrement", {0.7, 0.7, 1.57, -3.0, false, pmHalfSumOfApsides}, 20000, false},
    {"NearlyAtRestDriftTurn", {0.0, 5000.0, 0.9073, kNearlyCancelling, true, pmHalfSumOfApsides}, 1, false},
    {"NearlyAtRestFall", {0.0, 4000.0, 0.8153, kNearlyCancelling, true, pmHalfSumOfApsides}, 1, false},
    {"WholeRunStep100", {0.005, 100.0, 1.57, 0.0, true, pmHalfSumOfApsides}, 5000, true},
    {"WholeRunE0_3Step40WithIncrement", {0.3, 40.0, 0.5, 20.0, true, pmHalfSumOfApsides}, 5000, true},
    {"WholeRunCircleStep100DriftOff", {0.0, 100.0, 1.57, 0.0, false, pmHalfSumOfApsides}, 5000, true},
};

class SchemeTest : public testing::TestWithParam<TSchemeCase> {};

TEST_P(SchemeTest, CoreGivesTheWrittenSchemeBitForBit)
{
    const TSchemeCase& k = GetParam();
    const TRunConstants constants = MakeRunConstants(k.Inputs.DriftOn);
    TOrbitState state = InitialState(k.Inputs, constants).State;
    ASSERT_TRUE(SameBits(state, ReferenceStart(k.Inputs)));
    for (std::int32_t i = 1; i <= k.Steps; ++i) {
        const TStepResult core = IntegrateStep(state, k.Inputs, constants, i);
        const TReferenceStep reference = ReferenceStep(state, k.Inputs, i);
        ASSERT_TRUE(SameBits(core.State, reference.State)) << "step " << i;
        ASSERT_TRUE(SameBits(core.Time, reference.Time)) << "step " << i;
        ASSERT_TRUE(SameBits(core.Days, reference.Days)) << "step " << i;
        state = core.State;
    }
    if (!k.WholeRun)
        return;
    for (TPlotMode mode : {pmAxisMinusHalfSum, pmAxisMinusRadius, pmHalfSumOfApsides}) {
        SCOPED_TRACE(mode);
        TOrbitInputs in = k.Inputs;
        in.Mode = mode;
        TMemorySeries series;
        RunCalculation(in, series);
        const std::vector<TChartPoint> expected = ReferenceRun(in);
        ASSERT_EQ(series.Count(), static_cast<int>(expected.size()));
        ASSERT_GT(series.Count(), 10);
        for (int i = 0; i < series.Count(); ++i) {
            ASSERT_TRUE(SameBits(series.X(i), expected[i].X)) << "point " << i;
            ASSERT_TRUE(SameBits(series.Y(i), expected[i].Y)) << "point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, SchemeTest, testing::ValuesIn(kSchemeCases), NameOf);

// States after many steps, and after the one step of the rows nearly at
// rest, taken from both copies once they agreed, so that a change made to
// both alike still shows.
TEST(Scheme, PinnedStates)
{
    struct Case {
        const char* name;
        TOrbitInputs inputs;
        std::int32_t steps;
        TOrbitState after;
    };
    const Case cases[] = {
        {"defaults",
         DefaultInputs(),
         20000,
         {0x1.94ec9ed5f4074p+24, 0x1.73d535f155cb2p+2, 0x1.e681774c28fcap+11, -0x1.28b528c00ba8ep-9,
          0x1.e681259b3595ap+11, -0x1.19eeecad90ccep+3}},
        {"e 0.005, 0.7 s",
         {0.005, 0.7, 1.57, 0.0, true, pmHalfSumOfApsides},
         20000,
         {0x1.97a840e65cd6p+24, 0x1.05a0897cc877p+1, 0x1.e33f6cec380d4p+11, 0x1.245b20f9c96dap-8,
          0x1.e33e31cc2ac01p+11, 0x1.13eff30980966p+4}},
        {"e 0.7, 5 s",
         {0.7, 5.0, 0.3, 0.0, true, pmHalfSumOfApsides},
         20000,
         {0x1.375286e1d6676p+25, 0x1.ecc060f28b46dp+3, 0x1.0c2300682bfffp+11, 0x1.24e5294518743p-1,
          0x1.c2e44c445a081p+10, 0x1.2251f76e67798p+10}},
        {"nearly at rest: the drift's turn",
         {0.0, 5000.0, 0.9073, kNearlyCancelling, true, pmHalfSumOfApsides},
         1,
         {0x1.2b4f76e39e04p+24, 0x1.d37c739dcf957p-24, 0x1.9a5bd3a03a8b9p+11, -0x1.921fb5423041ap+0,
          0x1.a93c61c7ea84p-20, -0x1.9a5bd3a03a8b9p+11}},
        {"nearly at rest: the fall",
         {0.0, 4000.0, 0.8153, kNearlyCancelling, true, pmHalfSumOfApsides},
         1,
         {0x1.51fc03ca612fdp+24, 0x1.0aa881a032208p-24, 0x1.34ef32884fbf8p+11, -0x1.921fb541f780dp+0,
          0x1.6260eeaaecc82p-20, -0x1.34ef32884fbf8p+11}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TRunConstants constants = MakeRunConstants(k.inputs.DriftOn);
        TOrbitState core = InitialState(k.inputs, constants).State;
        TOrbitState reference = ReferenceStart(k.inputs);
        for (std::int32_t i = 1; i <= k.steps; ++i) {
            core = IntegrateStep(core, k.inputs, constants, i).State;
            reference = ReferenceStep(reference, k.inputs, i).State;
        }
        EXPECT_TRUE(SameBits(core, k.after));
        EXPECT_TRUE(SameBits(reference, k.after));
    }
}

} // namespace
