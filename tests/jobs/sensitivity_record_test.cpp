// The record made with the derivative pass: the plain run's record bit for
// bit, the derivative curves the pass's own numbers in the mode's sign, the
// smoothed derivatives the smoothing of the derivatives, and the band's
// note where the phase has moved.

#include "jobs/monte_carlo_band.h"
#include "jobs/sensitivity_record.h"
#include "jobs/smoothed_curve.h"
#include "jobs/study_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TOrbitInputs Inputs(double e, double dt, double phi0, double dv, TPlotMode mode, bool drift = true)
{
    TOrbitInputs in;
    in.Eccentricity = e;
    in.Step = dt;
    in.StartAngle = phi0;
    in.VelocityIncrement = dv;
    in.DriftOn = drift;
    in.Mode = mode;
    return in;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RecordRunWithSensitivities, IsThePlainRecordBitForBit)
{
    const TOrbitInputs cases[] = {
        Inputs(0.005, 20.0, 1.57, 0.0, pmHalfSumOfApsides),
        Inputs(0.005, 20.0, 1.57, 0.0, pmAxisMinusHalfSum),
        Inputs(0.1, 10.0, 3.14, 500.0, pmAxisMinusRadius),
        Inputs(0.5, 40.0, 0.0, -200.0, pmHalfSumOfApsides, false),
        Inputs(1.0, 2.0, 1.57, 0.0, pmHalfSumOfApsides),    // a start that faults
        Inputs(0.005, -1.0, 1.57, 0.0, pmHalfSumOfApsides), // a refused step
        Inputs(0.005, 7.0, 1.57, 0.0, pmAxisMinusRadius),   // no sample instant
    };
    for (const TOrbitInputs& in : cases) {
        SCOPED_TRACE(testing::Message() << "e " << in.Eccentricity << " dt " << in.Step << " mode " << in.Mode);
        const TRunRecord plain = RecordRun(in);
        const TRunRecord pass = RecordRunWithSensitivities(in);
        EXPECT_EQ(pass.Outcome, plain.Outcome);
        EXPECT_EQ(pass.Message, plain.Message);
        EXPECT_EQ(pass.SmoothingAllowed, plain.SmoothingAllowed);
        ASSERT_EQ(pass.Points.size(), plain.Points.size());
        for (std::size_t i = 0; i < plain.Points.size(); ++i) {
            ASSERT_TRUE(SameBits(pass.Points[i].X, plain.Points[i].X)) << i;
            ASSERT_TRUE(SameBits(pass.Points[i].Y, plain.Points[i].Y)) << i;
        }
        EXPECT_TRUE(SameBits(pass.StartRadius, plain.StartRadius));
        ASSERT_EQ(pass.Located.size(), plain.Located.size());
        for (std::size_t i = 0; i < plain.Located.size(); ++i) {
            ASSERT_TRUE(SameBits(pass.Located[i].T, plain.Located[i].T)) << i;
            ASSERT_TRUE(pass.Located[i].R == plain.Located[i].R) << i;
        }
        ASSERT_TRUE(pass.Sensitivities);
        EXPECT_EQ(RunCurveTangents(pass).Of.size(), plain.Points.size());
    }
}

// The curves a study writes are the pass's numbers: the half-sum's
// derivative, negated for a minus the half-sum, and a - r's at the samples.
TEST(StudyCurves, DerivativesAreThePassInTheModesSign)
{
    for (TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusHalfSum, pmAxisMinusRadius}) {
        SCOPED_TRACE(mode);
        const TOrbitInputs in = Inputs(0.05, 20.0, 1.0, 30.0, mode);
        TStudyOptions options;
        options.Smoothed = mode == pmHalfSumOfApsides;
        options.Sensitivity = true;
        const TStudyRecord study = StudyRecord(StudyRun(in, options), options);
        TSensitivityRecord pass;
        ASSERT_TRUE(RunSensitivities(in, pass));
        const std::vector<TCurve> curves = StudyCurves(study, "");
        const auto curve = [&](const std::string& name) {
            for (const TCurve& c : curves) {
                if (c.Name == name)
                    return c.Points;
            }
            ADD_FAILURE() << "no curve " << name;
            return std::vector<TChartPoint>{};
        };
        for (int input = 0; input < kSensitivityInputs; ++input) {
            const auto which = static_cast<TSensitivityInput>(input);
            const std::vector<TChartPoint> d = curve(std::string("d_") + SigmaInputName(which));
            std::vector<double> expected;
            if (mode == pmAxisMinusRadius) {
                for (const TSampleSensitivity& s : pass.RadiusSamples)
                    expected.push_back(s.Tangents.By[input]);
            } else {
                for (const TApsisSensitivity& a : pass.Apsides)
                    expected.push_back((mode == pmHalfSumOfApsides ? 1.0 : -1.0) * a.HalfSumTangents.By[input]);
            }
            ASSERT_EQ(d.size(), expected.size());
            for (std::size_t i = 0; i < d.size(); ++i)
                ASSERT_TRUE(SameBits(d[i].Y, expected[i])) << i;
            if (!options.Smoothed)
                continue;
            // The smoothing is linear: the smoothed curve of the derivative is its derivative.
            TRunRecord asPoints = study.Record;
            asPoints.Points = d;
            const std::vector<TChartPoint> smoothed = curve(std::string("smoothed_d_") + SigmaInputName(which));
            const std::optional<std::vector<TChartPoint>> bySmoothing = SmoothedCurve(asPoints);
            ASSERT_TRUE(bySmoothing);
            ASSERT_EQ(smoothed.size(), bySmoothing->size());
            for (std::size_t i = 0; i < smoothed.size(); ++i)
                EXPECT_NEAR(smoothed[i].Y, (*bySmoothing)[i].Y, 1e-9 * std::fabs((*bySmoothing)[i].Y) + 1e-12) << i;
        }
        // The summary's largest magnitude is the curve's.
        double largest = 0.0;
        for (const TChartPoint& p : curve("d_dv"))
            largest = std::max(largest, std::fabs(p.Y));
        EXPECT_EQ(SummaryValue(study, 1, TSummaryField::DerivativeMaxDv).Number, largest);
    }
}

// The linear band of a half-sum run holds everywhere; that of the radius
// samples not once the phase has spread, which its note says.
TEST(SigmaBand, WidthsAndTheRadiusNote)
{
    TInputSigmas sigmas;
    sigmas.Of[siVelocityIncrement] = 1.0;
    sigmas.Of[siEccentricity] = 1e-4;
    TStudyOptions options;
    options.Sigmas = sigmas;

    const TStudyRecord halfSum = StudyRecord(StudyRun(Inputs(0.005, 20.0, 1.57, 0.0, pmHalfSumOfApsides), options), options);
    ASSERT_TRUE(halfSum.Band && halfSum.Tangents);
    ASSERT_EQ(halfSum.Band->High.size(), halfSum.Record.Points.size());
    for (std::size_t i = 0; i < halfSum.Band->High.size(); ++i) {
        const TTangents& d = halfSum.Tangents->Of[i];
        const double width = std::hypot(d.By[siVelocityIncrement] * 1.0, d.By[siEccentricity] * 1e-4);
        EXPECT_NEAR(halfSum.Band->High[i].Y - halfSum.Record.Points[i].Y, width, 1e-8 * width + 1e-6);
        EXPECT_NEAR(halfSum.Record.Points[i].Y - halfSum.Band->Low[i].Y, width, 1e-8 * width + 1e-6);
    }
    EXPECT_EQ(halfSum.SigmaNote, "");

    const TRunRecord radius = StudyRun(Inputs(0.005, 20.0, 1.57, 0.0, pmAxisMinusRadius), options);
    const std::optional<double> from = RadiusBandUntrustedFrom(radius, sigmas);
    ASSERT_TRUE(from);
    EXPECT_GT(*from, 0.1);
    EXPECT_LT(*from, 20.0);
    EXPECT_NE(StudyRecord(radius, options).SigmaNote.find("линейная полоса радиуса недостоверна с "), std::string::npos);
    // A sigma a thousand times smaller moves the phase too little to matter.
    TInputSigmas small;
    small.Of[siVelocityIncrement] = 1e-3;
    EXPECT_FALSE(RadiusBandUntrustedFrom(radius, small));
}

TEST(PercentileBand, ByPlaceWithRunsOfAnotherCountSaid)
{
    TPercentileBand band;
    // Four runs of three points and one of two: the third point's percentiles
    // are over the four that have it.
    for (int run = 0; run < 5; ++run) {
        std::vector<TChartPoint> points;
        const std::size_t count = run == 2 ? 2 : 3;
        for (std::size_t i = 0; i < count; ++i)
            points.push_back({static_cast<double>(i) + 0.01 * run, 10.0 * static_cast<double>(i) + run});
        band.Add(points, std::nullopt);
    }
    const std::vector<TCurve> curves = band.Curves(TOrbitInputs{});
    ASSERT_EQ(curves.size(), 3U);
    EXPECT_EQ(curves[0].Name, "p2.5");
    EXPECT_EQ(curves[1].Name, "p50");
    EXPECT_EQ(curves[2].Name, "p97.5");
    ASSERT_EQ(curves[1].Points.size(), 3U);
    EXPECT_EQ(curves[0].Points[0].Y, 0.0);
    EXPECT_EQ(curves[1].Points[0].Y, 2.0);
    EXPECT_EQ(curves[2].Points[0].Y, 4.0);
    EXPECT_EQ(curves[1].Points[0].X, 0.02);
    // Point 3 of runs 0, 1, 3, 4: 20, 21, 23, 24.
    EXPECT_EQ(curves[0].Points[2].Y, 20.0);
    EXPECT_EQ(curves[1].Points[2].Y, 21.0);
    EXPECT_EQ(curves[2].Points[2].Y, 24.0);
    EXPECT_EQ(band.UsualPointCount(), 3U);
    EXPECT_EQ(OtherCountLine(band),
              "прогонов с другим числом точек: 1 из 5 (у остальных 3); процентили в каждой точке — по прогонам, где она есть");
}

// A drift factor scales the drift amplitude: 1 is the plain run, and a
// factor moves the curve as D d/dD says, to first order (on the radius
// samples, whose times do not move as a grid apsis does).
TEST(RecordRunWithDriftFactor, MovesTheCurveAsTheDerivativeSays)
{
    const TOrbitInputs in = Inputs(0.005, 20.0, 1.57, 0.0, pmAxisMinusRadius);
    const TRunRecord plain = RecordRun(in);
    const TRunRecord same = RecordRunWithDriftFactor(in, 1.0);
    ASSERT_EQ(same.Points.size(), plain.Points.size());
    for (std::size_t i = 0; i < plain.Points.size(); ++i)
        ASSERT_TRUE(SameBits(same.Points[i].Y, plain.Points[i].Y));
    const double h = 1e-4;
    const TRunRecord up = RecordRunWithDriftFactor(in, 1.0 + h);
    const TRunRecord down = RecordRunWithDriftFactor(in, 1.0 - h);
    EXPECT_EQ(up.DriftFactor, 1.0 + h);
    const TCurveTangents tangents = RunCurveTangents(RecordRunWithSensitivities(in));
    ASSERT_EQ(up.Points.size(), tangents.Of.size());
    ASSERT_EQ(down.Points.size(), tangents.Of.size());
    const double largest = *LargestDerivative(tangents, siDrift);
    for (std::size_t i = 0; i < tangents.Of.size(); ++i)
        EXPECT_NEAR((up.Points[i].Y - down.Points[i].Y) / (2.0 * h), tangents.Of[i].By[siDrift], 1e-6 * largest) << i;
}

} // namespace
