#include "physics/reference.h"

#include "physics/extended_environment.h"
#include "physics/motion.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

constexpr double kSemiMajorAxis = 26656000.0;
constexpr double kGravParam = 400200000000000.0;
constexpr double kDriftAmplitude = 2.83e-5;
constexpr long double kEndTime = 2363050.0L;
constexpr long double kSecondsPerDay = 86400.0L;

// The step is this share of the time scale sqrt(rq^3 / mu) at the pericentre
// rq: about 270 s on the default orbit (8,653 steps), where the integrator's
// error stays within 1e-7 m over the run.
constexpr long double kStepPerPericentreTime = 0.04L;
// A start whose d(r . v)/dt is within this share of v^2 of 0 is a circle to
// the digits its start values carry (e below 1e-12): its radius passes r0
// without an extremum, so the start is no apsis, and the first step tells
// which way the radius goes.
constexpr long double kCircularStartRate = 1e-12L;
// A radius below a hundredth of the axis counts as a fall onto the centre:
// such an orbit is within 1 % of a radial one (e > 0.99), and resolving its
// pericentre passage would take tens of millions of steps and more.
constexpr long double kCollisionRadius = kSemiMajorAxis / 100.0L;

const char* const kRefusedEccentricity = "Эталон не рассчитан: эксцентриситет должен быть больше −1 и меньше 1.";
const char* const kRefusedNotFinite = "Эталон не рассчитан: входные числа должны быть конечными.";
const char* const kRefusedZeroSpeed = "Эталон не рассчитан: начальная скорость равна нулю.";
const char* const kRefusedInstants =
    "Эталон не рассчитан: моменты выборки должны быть конечными, неотрицательными и идти по возрастанию.";
const char* const kEscaped = "Эталон: орбита разомкнута, спутник уходит от центра и не возвращается.";
const char* const kCollided = "Эталон: радиус упал ниже сотой доли полуоси, спутник падает на центр.";

struct TStart {
    double Radius = 0.0; // r0 = p / (1 + e)
    double Speed = 0.0;  // V0, dV included
};

// The start as the run forms it: p, r0 and V0 evaluated in extended
// precision and each rounded to a double.
TStart StartOf(const TReferenceInputs& in)
{
    const double e = in.Eccentricity;
    const double p = static_cast<double>((1.0L - static_cast<long double>(e) * e) * kSemiMajorAxis);
    const double r0 = static_cast<double>(p / (1.0L + e));
    const long double energyFactor = (static_cast<long double>(e) * e + 1.0L) + 2.0L * e;
    const long double keplerSpeed = std::sqrt((kGravParam / static_cast<long double>(p)) * energyFactor);
    const double v0 = static_cast<double>(keplerSpeed + in.VelocityIncrement);
    return {r0, v0};
}

std::optional<const char*> RefusalOf(const TReferenceInputs& in)
{
    if (!std::isfinite(in.Eccentricity) || !std::isfinite(in.VelocityIncrement) || !std::isfinite(in.StartAngle))
        return kRefusedNotFinite;
    if (!(in.Eccentricity < 1.0 && in.Eccentricity > -1.0))
        return kRefusedEccentricity;
    if (in.Sampling == TReferenceSampling::AxisMinusRadius) {
        double previous = 0.0;
        for (double t : in.SampleSeconds) {
            if (!std::isfinite(t) || !(t >= previous))
                return kRefusedInstants;
            previous = t;
        }
    }
    if (StartOf(in).Speed == 0.0)
        return kRefusedZeroSpeed;
    return std::nullopt;
}

TMotion MotionOf(const TReferenceInputs& in)
{
    TMotion motion;
    motion.GravParam = kGravParam;
    motion.DriftAmplitude = in.DriftOn ? kDriftAmplitude : 0.0;
    motion.DriftDirectionX = std::sin(static_cast<long double>(in.StartAngle));
    motion.DriftDirectionY = std::cos(static_cast<long double>(in.StartAngle));
    return motion;
}

std::int64_t StepCountOf(const TMotion& motion, const TPlanarState& start)
{
    const long double pericentre = std::fmax(OsculatingPericentre(motion, start), kCollisionRadius);
    const long double pericentreTime = std::sqrt(pericentre * pericentre * pericentre / motion.GravParam);
    const long double steps = std::ceil(kEndTime / (kStepPerPericentreTime * pericentreTime));
    return steps < 1.0L ? 1 : static_cast<std::int64_t>(steps);
}

// The instant in (0, dt] after the step start `x` where r . v = 0, by Newton's
// method on a sub-step of the integrator; f0 and f1 are r . v at the step's ends.
long double ApsisOffset(const TMotion& motion, const TPlanarState& x, long double t, long double dt, long double f0,
                        long double f1)
{
    long double tau = dt * (f0 / (f0 - f1));
    for (int i = 0; i < 30; ++i) {
        const TPlanarState at = Advance(motion, x, t, tau);
        const long double shift = RadialProduct(at) / RadialProductRate(motion, at, t + tau);
        const long double next = std::fmin(std::fmax(tau - shift, 0.0L), dt);
        const bool settled = std::fabs(next - tau) <= dt * 1e-15L;
        tau = next;
        if (settled)
            break;
    }
    return tau;
}

// The sampling rule: the half-sums at the apsides, or a - r at given instants.
class TSampler {
public:
    TSampler(const TReferenceInputs& in, long double startRadius, TReferenceResult& result)
        : Inputs(in), PrevApsisRadius(startRadius), Result(result)
    {
    }

    bool RadiusMode() const { return Inputs.Sampling == TReferenceSampling::AxisMinusRadius; }

    // The apsis at t = 0 when the radius starts out decreasing, and the
    // radius samples at t = 0. A circular start has no apsis there.
    void Start(const TMotion& motion, const TPlanarState& x)
    {
        if (RadiusMode()) {
            SampleUpTo(motion, x, 0.0L, 0.0L, x);
            return;
        }
        const long double v2 = x[2] * x[2] + x[3] * x[3];
        const long double rate = RadialProductRate(motion, x, 0.0L);
        if (std::fabs(rate) <= kCircularStartRate * v2) {
            Sign = 0;
        } else if (rate < 0.0L) {
            Apsis(0.0L, x, motion, true);
            Sign = -1;
        }
    }


    // The radius samples in (t, t + dt], from the step start x and its end.
    void SampleUpTo(const TMotion& motion, const TPlanarState& x, long double t, long double dt,
                    const TPlanarState& end)
    {
        const std::vector<double>& instants = Inputs.SampleSeconds;
        const long double stepEnd = t + dt;
        for (; NextInstant < instants.size() && instants[NextInstant] <= stepEnd; ++NextInstant) {
            const long double at = instants[NextInstant];
            const long double radius = at == stepEnd ? RadiusOf(end) : RadiusOf(Advance(motion, x, t, at - t));
            Result.Points.push_back({static_cast<double>(at / kSecondsPerDay), static_cast<double>(kSemiMajorAxis - radius),
                                     false});
        }
    }

    // Whether r . v changed sign against the expected one during the step.
    // After a circular start, the first r . v away from 0 gives the sign to expect.
    bool PassesApsis(long double f1)
    {
        if (Sign == 0 && f1 != 0.0L)
            Sign = f1 > 0.0L ? +1 : -1;
        return f1 * Sign < 0.0L;
    }

    // The apsis at t in the state `at`.
    void Apsis(long double t, const TPlanarState& at, const TMotion& motion, bool apocentre)
    {
        const double thisRadius = static_cast<double>(RadiusOf(at));
        const long double halfSum = (static_cast<long double>(PrevApsisRadius) + thisRadius) / 2;
        const long double value = Inputs.Sampling == TReferenceSampling::HalfSum ? halfSum : kSemiMajorAxis - halfSum;
        Result.Points.push_back({static_cast<double>(t / kSecondsPerDay), static_cast<double>(value), apocentre,
                                 static_cast<double>(OsculatingEccentricity(motion, at))});
        PrevApsisRadius = thisRadius;
        Sign = -Sign;
    }

    bool NextIsApocentre() const { return Sign > 0; }

private:
    const TReferenceInputs& Inputs;
    double PrevApsisRadius;
    int Sign = +1; // +1 while r . v is expected positive (the radius grows); 0 until a circular start moves
    std::size_t NextInstant = 0;
    TReferenceResult& Result;
};

TReferenceResult Failed(TReferenceResult result, TReferenceOutcome outcome, const char* message)
{
    result.Outcome = outcome;
    result.Message = message;
    result.MeanOsculatingAxis = 0.0;
    result.OsculatingAxisSlope = 0.0;
    return result;
}

TReferenceResult Integrate(const TReferenceInputs& in, int stepDivisor)
{
    TReferenceResult result;
    if (const std::optional<const char*> refusal = RefusalOf(in))
        return Failed(result, TReferenceOutcome::Refused, *refusal);

    const TStart start = StartOf(in);
    const TMotion motion = MotionOf(in);
    TPlanarState x = {start.Radius, 0.0L, 0.0L, start.Speed};
    const std::int64_t steps = StepCountOf(motion, x) * stepDivisor;

    TSampler sampler(in, start.Radius, result);
    sampler.Start(motion, x);
    long double f0 = RadialProduct(x);
    long double axis0 = OsculatingAxis(motion, x);
    long double axisIntegral = 0.0L;
    long double timeAxisIntegral = 0.0L; // of t a(t), for the slope
    for (std::int64_t k = 0; k < steps; ++k) {
        // Time from the step count, not a running sum, so that no rounding
        // accumulates; the last step ends exactly at the end time.
        const long double t0 = (kEndTime * k) / steps;
        const long double t1 = (kEndTime * (k + 1)) / steps;
        const long double dt = t1 - t0;
        const TPlanarState x1 = Advance(motion, x, t0, dt);
        const long double f1 = RadialProduct(x1);

        if (sampler.RadiusMode()) {
            sampler.SampleUpTo(motion, x, t0, dt, x1);
        } else if (sampler.PassesApsis(f1)) {
            const long double tau = ApsisOffset(motion, x, t0, dt, f0, f1);
            const TPlanarState at = Advance(motion, x, t0, tau);
            if (!(RadiusOf(at) >= kCollisionRadius))
                return Failed(result, TReferenceOutcome::Collided, kCollided);
            sampler.Apsis(t0 + tau, at, motion, sampler.NextIsApocentre());
        }
        if (!(RadiusOf(x1) >= kCollisionRadius))
            return Failed(result, TReferenceOutcome::Collided, kCollided);
        if (f1 > 0.0L && SpecificEnergy(motion, x1) >= 0.0L)
            return Failed(result, TReferenceOutcome::Escaped, kEscaped);

        // The whole-run mean of the osculating axis, by the trapezoid rule on
        // the steps: the axis swings smoothly with the orbit, sampled at
        // about ninety points per revolution.
        const long double axis1 = OsculatingAxis(motion, x1);
        axisIntegral += (axis0 + axis1) / 2 * dt;
        timeAxisIntegral += (t0 * axis0 + t1 * axis1) / 2 * dt;
        axis0 = axis1;
        x = x1;
        f0 = f1;
    }
    result.MeanOsculatingAxis = static_cast<double>(axisIntegral / kEndTime);
    // The least-squares line through a(t) on [0, T], continuous:
    // slope = integral of (t - T/2) a dt / (T^3 / 12).
    const long double centred = timeAxisIntegral - kEndTime / 2 * axisIntegral;
    const long double slopePerSecond = centred / (kEndTime * kEndTime * kEndTime / 12);
    result.OsculatingAxisSlope = static_cast<double>(slopePerSecond * kSecondsPerDay);
    return result;
}

} // namespace

TReferenceResult RunReference(const TReferenceInputs& inputs)
{
    return RunReferenceRefined(inputs, 1);
}

TReferenceResult RunReferenceRefined(const TReferenceInputs& inputs, int stepDivisor)
{
    const TExtendedEnvironment environment;
    return Integrate(inputs, stepDivisor < 1 ? 1 : stepDivisor);
}
