// The run's derivatives against fourth-order central differences of plain
// runs at shifted inputs, and the derivative pass's values against the plain
// run's, bit for bit.

#include "orbit/errors.h"
#include "orbit/integrate_loop.h"
#include "orbit/integrator.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/sensitivity_run.h"
#include "orbit/step_sampling.h"
#include "orbit/tangent_loop.h"
#include "orbit/turn_tangents.h"

#include "tests/orbit/failure_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each orbit with the shifts of its differences (e, phi0, dV, and the
// drift's relative amplitude): large against the runs' rounding noise and
// the located apsides' jitter, small against the fifth derivative.
struct TOrbitCase {
    const char* Name;
    TOrbitInputs Inputs;
    double Shift[kSensitivityInputs];
    // How close the differences of located half-sums can tell, relative to
    // the largest derivative.
    double LocatedTolerance[kSensitivityInputs];
};

TOrbitInputs Orbit(double e, double dt, double phi0, double dv)
{
    return TOrbitInputs{e, dt, phi0, dv, true, pmHalfSumOfApsides};
}

constexpr double kLocated = 2e-6;

const TOrbitCase kOrbits[] = {
    {"Defaults", Orbit(0.005, 2.0, 1.57, 0.0), {1e-4, 3e-2, 3e-2, 3e-2}, {kLocated, kLocated, kLocated, kLocated}},
    {"Eccentric", Orbit(0.1, 2.0, 1.57, 0.0), {3e-4, 3e-2, 3e-2, 3e-2}, {kLocated, kLocated, kLocated, kLocated}},
    // The half-sum moves by 13 m per rad of phi0 here, against 963 m at the
    // defaults: the located apsides' jitter of about 1e-5 m between shifted
    // runs bounds what the differences tell (measured: 2.6e-5 for e, whose
    // apsis times need the small shift, 1.0e-5 for phi0).
    {"AngleNearPi", Orbit(0.005, 2.0, 3.14, 0.0), {3e-5, 1e-2, 3e-2, 1e-2}, {4e-5, 2e-5, kLocated, kLocated}},
    {"Faster", Orbit(0.005, 2.0, 1.57, 500.0), {1e-4, 3e-2, 3e-2, 3e-2}, {kLocated, kLocated, kLocated, kLocated}},
    {"LongStep", Orbit(0.005, 10.0, 1.57, 0.0), {1e-4, 3e-2, 3e-2, 3e-2}, {kLocated, kLocated, kLocated, kLocated}},
};

void PrintTo(const TOrbitCase& orbit, std::ostream* out) { *out << orbit.Name; }

std::string CaseName(const testing::TestParamInfo<TOrbitCase>& info) { return info.param.Name; }

// The vertex of the parabola through three radii dt apart: its offset from
// the middle step and its radius.
struct TVertex {
    double Offset;
    double Radius;
};

TVertex ParabolaVertex(double before, double middle, double after, double dt)
{
    const double a = before - after;
    const double b = (before - 2.0 * middle) + after;
    return {dt * a / (2.0 * b), middle - a * a / (8.0 * b)};
}

// What a plain run plots, and its apsides located between steps.
struct TPlainCurves {
    std::vector<double> Samples;         // a - r at the radius mode's steps
    std::vector<double> LocatedTimes;    // s, of the parabola's vertices
    std::vector<double> LocatedHalfSums; // of their radii, r0 before the first
    std::vector<double> CubicTimes;      // the same for the cubic's turns
    std::vector<double> CubicHalfSums;
};

TTurnState TurnAt(double radius, double radialSpeed)
{
    TTurnState turn;
    turn.Radius = radius;
    turn.RadialSpeed = radialSpeed;
    return turn;
}

// The two steps between which the radial speed turns, of k - 1, k, k + 1.
int CubicFirst(const TTurnState around[3])
{
    return (around[1].RadialSpeed * around[2].RadialSpeed <= 0.0) ? 1 : 0;
}

// The cubic's turn: its time from the first of its steps and its radius.
TVertex CubicTurn(const TTurnState& p, const TTurnState& q, double dt)
{
    const double s = CubicTurnFraction(p, q, dt);
    const double s2 = s * s, s3 = s2 * s;
    const double radius = ((2 * s3 - 3 * s2 + 1) * p.Radius + (s3 - 2 * s2 + s) * dt * p.RadialSpeed) +
                          ((3 * s2 - 2 * s3) * q.Radius + (s3 - s2) * dt * q.RadialSpeed);
    return {s * dt, radius};
}

class TPlainSampler {
public:
    TPlainSampler(double a, double dt, double r0, std::vector<std::int32_t> sampleSteps, TPlainCurves& curves)
        : a_(a), dt_(dt), sampleSteps_(std::move(sampleSteps)), curves_(curves), prevLocated_(r0), prevCubic_(r0) {}

    bool Done() const { return false; }

    void operator()(std::int32_t stepIndex, const TOrbitState& before, const TStepResult& step)
    {
        if (next_ < sampleSteps_.size() && sampleSteps_[next_] == stepIndex) {
            curves_.Samples.push_back(static_cast<double>(static_cast<long double>(a_) - step.State.Radius));
            ++next_;
        }
        const long double change = (static_cast<long double>(step.State.Radius) - before.Radius) * sign_;
        if (!(change >= 0.0L)) {
            const TVertex vertex = ParabolaVertex(radiusBefore_, before.Radius, step.State.Radius, dt_);
            curves_.LocatedTimes.push_back((stepIndex - 1) * dt_ + vertex.Offset);
            curves_.LocatedHalfSums.push_back((prevLocated_ + vertex.Radius) / 2.0);
            const TTurnState around[3] = {TurnAt(radiusBefore_, radialSpeedBefore_),
                                          TurnAt(before.Radius, before.RadialSpeed),
                                          TurnAt(step.State.Radius, step.State.RadialSpeed)};
            const int first = CubicFirst(around);
            const TVertex turn = CubicTurn(around[first], around[first + 1], dt_);
            curves_.CubicTimes.push_back((stepIndex - 2 + first) * dt_ + turn.Offset);
            curves_.CubicHalfSums.push_back((prevCubic_ + turn.Radius) / 2.0);
            prevCubic_ = turn.Radius;
            prevLocated_ = vertex.Radius;
            sign_ = -sign_;
        }
        radiusBefore_ = before.Radius;
        radialSpeedBefore_ = before.RadialSpeed;
    }

private:
    double a_;
    double dt_;
    std::vector<std::int32_t> sampleSteps_;
    std::size_t next_ = 0;
    TPlainCurves& curves_;
    double prevLocated_;
    double prevCubic_;
    double radiusBefore_ = 0.0;
    double radialSpeedBefore_ = 0.0;
    int sign_ = +1;
};

// A plain run of `inputs` with input `shifted` moved by `shift` (the drift
// amplitude by the factor 1 + shift).
TPlainCurves PlainRun(TOrbitInputs inputs, TSensitivityInput shifted, double shift)
{
    TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    switch (shifted) {
    case siEccentricity: inputs.Eccentricity += shift; break;
    case siStartAngle: inputs.StartAngle += shift; break;
    case siVelocityIncrement: inputs.VelocityIncrement += shift; break;
    case siDrift: constants.DriftAmplitude *= 1.0 + shift; break;
    case kSensitivityInputs: break;
    }
    const TInitialState start = InitialState(inputs, constants);
    TPlainCurves curves;
    TPlainSampler sampler(constants.SemiMajorAxis, inputs.Step, start.State.Radius, RadiusSampleSteps(inputs.Step),
                          curves);
    IntegrateLoop(inputs, constants, start.State, sampler, {});
    return curves;
}

// The fourth-order central difference of each point over the shifted runs
// at -2h, -h, +h, +2h.
std::vector<double> CentralDifference(const std::vector<double> TPlainCurves::*curve, const TPlainCurves runs[4],
                                      double h)
{
    std::size_t count = (runs[0].*curve).size();
    for (int k = 1; k < 4; ++k)
        count = std::min(count, (runs[k].*curve).size());
    std::vector<double> derivative(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double sum = ((runs[0].*curve)[i] - (runs[3].*curve)[i]) + 8.0 * ((runs[2].*curve)[i] - (runs[1].*curve)[i]);
        derivative[i] = sum / (12.0 * h);
    }
    return derivative;
}

// The largest difference between `derivative` and `reference` over their
// common points, relative to the largest magnitude of `derivative` there.
double RelativeDeviation(const std::vector<double>& derivative, const std::vector<double>& reference)
{
    const std::size_t count = std::min(derivative.size(), reference.size());
    double largest = 0.0;
    double deviation = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        largest = std::max(largest, std::fabs(derivative[i]));
        deviation = std::max(deviation, std::fabs(derivative[i] - reference[i]));
    }
    return deviation / largest;
}

// The derivatives of the pass, curve by curve, for one input.
struct TPassDerivatives {
    std::vector<double> Samples;
    std::vector<double> GridHalfSums;
    std::vector<double> LocatedTimes;
    std::vector<double> LocatedHalfSums;
    std::vector<double> CubicTimes;
    std::vector<double> CubicHalfSums;
};

TPassDerivatives PassDerivatives(const TSensitivityRecord& record, double dt, TSensitivityInput input)
{
    TPassDerivatives d;
    for (const TSampleSensitivity& sample : record.RadiusSamples)
        d.Samples.push_back(sample.Tangents.By[input]);
    double prevLocated = record.Start.RadiusTangents.By[input];
    double prevCubic = prevLocated;
    for (const TApsisSensitivity& apsis : record.Apsides) {
        const TLocatedTangents located = ParabolaVertexTangents(apsis.Around, dt);
        d.GridHalfSums.push_back(apsis.HalfSumTangents.By[input]);
        d.LocatedTimes.push_back(located.Time.By[input]);
        d.LocatedHalfSums.push_back((prevLocated + located.Radius.By[input]) / 2.0);
        prevLocated = located.Radius.By[input];
        const int first = CubicFirst(apsis.Around);
        const TLocatedTangents cubic = CubicTurnTangents(apsis.Around[first], apsis.Around[first + 1], dt);
        d.CubicTimes.push_back(cubic.Time.By[input]);
        d.CubicHalfSums.push_back((prevCubic + cubic.Radius.By[input]) / 2.0);
        prevCubic = cubic.Radius.By[input];
    }
    return d;
}

const char* const kInputNames[kSensitivityInputs] = {"e", "phi0", "dv", "drift"};

struct TDeviations {
    double Samples, LocatedHalfSums, LocatedTimes, GridHalfSums, CubicTimes, CubicHalfSums;
};

TDeviations DeviationsFor(const TOrbitInputs& inputs, const TSensitivityRecord& record, TSensitivityInput input,
                          double shift)
{
    const double h = shift;
    const TPlainCurves runs[4] = {PlainRun(inputs, input, -2.0 * h), PlainRun(inputs, input, -h),
                                  PlainRun(inputs, input, h), PlainRun(inputs, input, 2.0 * h)};
    const TPassDerivatives pass = PassDerivatives(record, inputs.Step, input);
    const std::vector<double> locatedHalfSums = CentralDifference(&TPlainCurves::LocatedHalfSums, runs, h);
    return {RelativeDeviation(pass.Samples, CentralDifference(&TPlainCurves::Samples, runs, h)),
            RelativeDeviation(pass.LocatedHalfSums, locatedHalfSums),
            RelativeDeviation(pass.LocatedTimes, CentralDifference(&TPlainCurves::LocatedTimes, runs, h)),
            RelativeDeviation(pass.GridHalfSums, locatedHalfSums),
            RelativeDeviation(pass.CubicTimes, CentralDifference(&TPlainCurves::CubicTimes, runs, h)),
            RelativeDeviation(pass.CubicHalfSums, CentralDifference(&TPlainCurves::CubicHalfSums, runs, h))};
}

class DerivativesAgainstDifferences : public testing::TestWithParam<TOrbitCase> {};

TEST_P(DerivativesAgainstDifferences, EveryCurveOfEveryInput)
{
    const TOrbitCase& orbit = GetParam();
    TSensitivityRecord record;
    ASSERT_TRUE(RunSensitivities(orbit.Inputs, record));
    ASSERT_FALSE(record.Apsides.empty());
    ASSERT_TRUE(record.Apsides.front().HasStepBefore);
    for (int input = 0; input < kSensitivityInputs; ++input) {
        SCOPED_TRACE(kInputNames[input]);
        const TDeviations d =
            DeviationsFor(orbit.Inputs, record, static_cast<TSensitivityInput>(input), orbit.Shift[input]);
        EXPECT_LE(d.Samples, 1e-7);
        EXPECT_LE(d.LocatedHalfSums, orbit.LocatedTolerance[input]);
        EXPECT_LE(d.LocatedTimes, 5e-6);
        EXPECT_LE(d.CubicHalfSums, orbit.LocatedTolerance[input]);
        EXPECT_LE(d.CubicTimes, 5e-6);
        // The derivative of a grid apsis's half-sum is that of a point at a
        // fixed step, which the curve's apsis leaves as an input moves: it
        // misses the located curve's by far more than the tolerance.
        EXPECT_GT(d.GridHalfSums, 20.0 * orbit.LocatedTolerance[input]);
    }
}

INSTANTIATE_TEST_SUITE_P(Orbits, DerivativesAgainstDifferences, testing::ValuesIn(kOrbits), CaseName);

// Folds every bit of every step's result into one number, in step order.
class TStepDigest {
public:
    bool Done() const { return false; }

    void operator()(std::int32_t, const TOrbitState&, const TStepResult& step) { Fold(step); }
    void operator()(std::int32_t, const TOrbitState&, const TStateTangents&, const TStepResult& step,
                    const TStateTangents&)
    {
        Fold(step);
    }

    std::uint64_t Digest() const { return digest_; }
    std::int64_t Steps() const { return steps_; }

private:
    void Fold(const TStepResult& step)
    {
        const double fields[] = {step.Time, step.Days, step.State.Radius, step.State.PolarAngle, step.State.Speed,
                                 step.State.PathAngle, step.State.TransverseSpeed, step.State.RadialSpeed};
        for (double field : fields) {
            std::uint64_t bits;
            std::memcpy(&bits, &field, sizeof bits);
            digest_ = (digest_ ^ bits) * 0x100000001b3ULL; // FNV-1a over whole words
        }
        ++steps_;
    }

    std::uint64_t digest_ = 0xcbf29ce484222325ULL;
    std::int64_t steps_ = 0;
};

std::vector<TChartPoint> PlainPoints(TOrbitInputs inputs, TPlotMode mode)
{
    inputs.Mode = mode;
    TMemorySeries series;
    RunCalculation(inputs, series);
    return series.Points();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PassValues : public testing::TestWithParam<TOrbitCase> {};

TEST_P(PassValues, AreThePlainRunsBitForBit)
{
    TOrbitInputs inputs = GetParam().Inputs;
    for (bool driftOn : {true, false}) {
        inputs.DriftOn = driftOn;
        const TRunConstants constants = MakeRunConstants(driftOn);
        const TInitialState start = InitialState(inputs, constants);
        TStepDigest plain;
        TStepDigest twin;
        IntegrateLoop(inputs, constants, start.State, plain, {});
        TangentLoop(inputs, constants, start.State, StartTangents(inputs, constants), twin, {});
        EXPECT_EQ(twin.Steps(), plain.Steps());
        EXPECT_EQ(twin.Digest(), plain.Digest()) << "drift " << driftOn;

        TSensitivityRecord record;
        RunSensitivities(inputs, record);
        const std::vector<TChartPoint> samples = PlainPoints(inputs, pmAxisMinusRadius);
        const std::vector<TChartPoint> halfSums = PlainPoints(inputs, pmHalfSumOfApsides);
        ASSERT_EQ(record.RadiusSamples.size(), samples.size());
        ASSERT_EQ(record.Apsides.size(), halfSums.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_TRUE(SameBits(record.RadiusSamples[i].Days, samples[i].X)) << i;
            EXPECT_TRUE(SameBits(record.RadiusSamples[i].Value, samples[i].Y)) << i;
        }
        for (std::size_t i = 0; i < halfSums.size(); ++i) {
            EXPECT_TRUE(SameBits(record.Apsides[i].Days, halfSums[i].X)) << i;
            EXPECT_TRUE(SameBits(record.Apsides[i].HalfSum, halfSums[i].Y)) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orbits, PassValues, testing::ValuesIn(kOrbits), CaseName);

// A run that faults or is refused fails alike with its derivatives: the
// same message, after the same points.
TEST(SensitivityRun, FailsAsThePlainRun)
{
    TOrbitInputs standing = Orbit(0.005, 10.0, 1.57, 0.0);
    const TRunConstants constants = MakeRunConstants(true);
    // Starting with no speed at all: the path angle's turn divides by Vt = 0.
    standing.VelocityIncrement = -InitialState(standing, constants).State.Speed;
    const struct {
        const char* Name;
        TOrbitInputs Inputs;
    } cases[] = {
        {"no speed", standing},
        {"zero step", Orbit(0.005, 0.0, 1.57, 0.0)},
        {"tiny step", Orbit(0.005, 1e-4, 1.57, 0.0)},
        {"parabola", Orbit(1.0, 10.0, 1.57, 0.0)},
        {"NaN angle", Orbit(0.005, 10.0, std::nan(""), 0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemorySeries samples;
        TOrbitInputs radiusMode = c.Inputs;
        radiusMode.Mode = pmAxisMinusRadius;
        const std::string plain = MessageOf<TOrbitError>([&] { RunCalculation(radiusMode, samples); });
        TSensitivityRecord record;
        const std::string twin = MessageOf<TOrbitError>([&] { RunSensitivities(c.Inputs, record); });
        EXPECT_NE(plain, "");
        EXPECT_EQ(twin, plain);
        EXPECT_EQ(record.RadiusSamples.size(), samples.Points().size());
    }
}

// The start derivatives: r0 = (1 - e) a and V0 = sqrt(mu (1 + e) / ((1 - e) a)) + dV
// differentiated by hand.
TEST(StartTangents, AreTheClosedForms)
{
    const TOrbitInputs inputs = Orbit(0.1, 2.0, 1.57, 10.0);
    const TRunConstants c = MakeRunConstants(true);
    const TStateTangents start = StartTangents(inputs, c);
    const double e = inputs.Eccentricity;
    const double v = std::sqrt(c.GravParam * (1 + e) / ((1 - e) * c.SemiMajorAxis));
    EXPECT_NEAR(start.Radius.By[siEccentricity], -c.SemiMajorAxis, 1e-8 * c.SemiMajorAxis);
    EXPECT_NEAR(start.Speed.By[siEccentricity], v / ((1 + e) * (1 - e)), 1e-9 * v);
    EXPECT_EQ(start.Speed.By[siVelocityIncrement], 1.0);
    EXPECT_EQ(start.TransverseSpeed.By[siVelocityIncrement], 1.0);
    for (TSensitivityInput none : {siStartAngle, siDrift}) {
        EXPECT_EQ(start.Radius.By[none], 0.0);
        EXPECT_EQ(start.Speed.By[none], 0.0);
    }
}

} // namespace
