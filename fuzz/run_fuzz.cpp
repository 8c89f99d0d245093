// A whole calculation, and the smoothing after it, on fuzzed inputs.
//
// Input, zero-padded to 34 bytes:
//   byte 0   bit 0: drift on; bits 1-2: mode (mod 3); bit 3: a refused step
//   byte 1   the caller's floating-point environment: bits 0-1 rounding,
//            bits 2-3 x87 precision, bit 4 flush-to-zero, bit 5
//            denormals-are-zero, bit 6 flags already raised, bit 7 the
//            invalid, division-by-zero and overflow traps enabled
//   2..9     e, 10..17 phi0, 18..25 dV, 26..33 the step: raw doubles, so
//            NaNs (signalling ones too), infinities and subnormals come up
//
// The step is at least 1000 s (a run takes at most 2365 steps) unless bit 3
// asks for a refused one: the raw value when it is not positive (or NaN),
// otherwise the raw value squeezed below the smallest step that the 32-bit
// step counter can carry to the end time.
//
// Checked: the run ends with ascending points inside the run's time span
// and the smoothing permission of its mode, or with TFloatFault or
// TStepRefused and one of their messages (a refused step always refused,
// unless the start values fault first); the caller's environment is the
// same afterwards and changes nothing in the outcome; the smoothing of the
// points succeeds with n - 2 of them, or fails with its error for n < 3.

#include "orbit/errors.h"
#include "orbit/run.h"
#include "orbit/smoothing.h"

#include <fpu_control.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kInputSize = 34;
constexpr int kTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
const int kRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
// x87 precision control: single, double, extended (twice: 01 is reserved).
const fpu_control_t kPrecisions[] = {_FPU_SINGLE, _FPU_DOUBLE, _FPU_EXTENDED, _FPU_EXTENDED};
constexpr fpu_control_t kPrecisionMask = _FPU_EXTENDED;

// Below this no step can reach RunEndTime in 2^31 - 1 steps (0.00110036 s).
constexpr double kTooSmall = 1e-3;

const TPlotMode kModes[] = {pmAxisMinusHalfSum, pmAxisMinusRadius, pmHalfSumOfApsides};

const char* const kFaultMessages[] = {"Invalid floating point operation", "Floating point division by zero",
                                      "Floating point overflow"};

double DoubleAt(const std::uint8_t* bytes)
{
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

double StepFrom(double raw, bool refused)
{
    if (refused)
        return raw > 0.0 ? raw / (1.0 + raw) * kTooSmall : raw; // +inf becomes NaN
    if (std::isnan(raw))
        return 1000.0;
    const double magnitude = std::fabs(raw);
    return magnitude >= 1000.0 ? magnitude : 1000.0 + magnitude;
}

struct TCallerEnvironment {
    int rounding;
    fpu_control_t precision;
    unsigned mxcsrBits;
    int flags;
    int traps;
};

TCallerEnvironment CallerEnvironmentFrom(std::uint8_t bits)
{
    TCallerEnvironment env;
    env.rounding = kRoundingModes[bits & 3];
    env.precision = kPrecisions[(bits >> 2) & 3];
    env.mxcsrBits = ((bits & 0x10) ? _MM_FLUSH_ZERO_ON : 0) | ((bits & 0x20) ? _MM_DENORMALS_ZERO_ON : 0);
    env.traps = (bits & 0x80) ? kTraps : 0;
    // A flag raised under its enabled trap would fire at the next x87
    // instruction, so with the traps on only the untrapped kinds are raised.
    env.flags = (bits & 0x40) ? (env.traps ? FE_UNDERFLOW | FE_INEXACT : FE_ALL_EXCEPT) : 0;
    return env;
}

// Everything of the environment a caller could notice.
struct TEnvironmentSnapshot {
    fpu_control_t controlWord;
    unsigned short statusFlags; // the x87's own, apart from the MXCSR's
    unsigned mxcsr;
    int flags;
    int rounding;

    bool operator==(const TEnvironmentSnapshot& o) const
    {
        return controlWord == o.controlWord && statusFlags == o.statusFlags && mxcsr == o.mxcsr
               && flags == o.flags && rounding == o.rounding;
    }
};

TEnvironmentSnapshot Snapshot()
{
    fpu_control_t controlWord;
    _FPU_GETCW(controlWord);
    unsigned short x87Status; // no library call reads it apart from the MXCSR
    asm volatile("fnstsw %0" : "=am"(x87Status));
    return {controlWord, static_cast<unsigned short>(x87Status & FE_ALL_EXCEPT), _mm_getcsr(),
            std::fetestexcept(FE_ALL_EXCEPT), std::fegetround()};
}

// Arithmetic-free from here to the run: a trap enabled now would otherwise
// fire in the harness.
void Enter(const TCallerEnvironment& env)
{
    std::fesetenv(FE_DFL_ENV);
    fpu_control_t controlWord;
    _FPU_GETCW(controlWord);
    controlWord = static_cast<fpu_control_t>((controlWord & ~kPrecisionMask) | env.precision);
    _FPU_SETCW(controlWord);
    _mm_setcsr(_mm_getcsr() | env.mxcsrBits);
    std::fesetround(env.rounding);
    std::feraiseexcept(env.flags);
    feenableexcept(env.traps);
}

struct TOutcome {
    enum TEnd { Completed, Fault, Refused } end = Completed;
    bool smoothingAllowed = false;
    std::string message;
    TMemorySeries series;
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "run_fuzz: %s\n", what);
    std::abort();
}

// Runs the calculation in the current environment; leaves it untouched
// itself, so that a snapshot after it sees what the run left.
void Run(const TOrbitInputs& inputs, TOutcome& out)
{
    try {
        out.smoothingAllowed = RunCalculation(inputs, out.series);
        out.end = TOutcome::Completed;
    } catch (const TFloatFault& fault) {
        out.end = TOutcome::Fault;
        out.message = fault.what();
    } catch (const TStepRefused& refusal) {
        out.end = TOutcome::Refused;
        out.message = refusal.what();
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameOutcome(const TOutcome& a, const TOutcome& b)
{
    if (a.end != b.end || a.smoothingAllowed != b.smoothingAllowed || a.message != b.message
        || a.series.Count() != b.series.Count())
        return false;
    for (int i = 0; i < a.series.Count(); ++i)
        if (!SameBits(a.series.X(i), b.series.X(i)) || !SameBits(a.series.Y(i), b.series.Y(i)))
            return false;
    return true;
}

void CheckPoints(const TMemorySeries& series)
{
    const double lastDay = (RunEndTime + SampleInterval) / 86400.0;
    for (int i = 0; i < series.Count(); ++i) {
        const double x = series.X(i);
        if (!(x >= 0.0 && x <= lastDay))
            Fail("a point outside the run's time span");
        if (i > 0 && !(series.X(i - 1) <= x))
            Fail("points not in ascending X order");
    }
}

void CheckOutcome(const TOutcome& out, const TOrbitInputs& inputs, bool stepRefused)
{
    CheckPoints(out.series);
    switch (out.end) {
    case TOutcome::Completed:
        if (stepRefused)
            Fail("a refused step ran");
        if (out.smoothingAllowed != (inputs.Mode == pmHalfSumOfApsides))
            Fail("wrong smoothing permission");
        break;
    case TOutcome::Fault: {
        bool known = false;
        for (const char* message : kFaultMessages)
            known = known || out.message == message;
        if (!known)
            Fail("a fault with an unknown message");
        // A refused step is refused before the first step: only the start
        // values can fault, and no point is found yet.
        if (stepRefused && out.series.Count() != 0)
            Fail("a refused step found points");
        break;
    }
    case TOutcome::Refused: {
        const std::string expected = !(inputs.Step > 0.0) ? StepNotPositiveMessage : StepTooSmallMessage();
        if (!stepRefused || out.message != expected)
            Fail("wrong refusal of the step");
        if (out.series.Count() != 0)
            Fail("a refused step found points");
        break;
    }
    }
}

void CheckSmoothing(TMemorySeries& series1)
{
    const int n = series1.Count();
    TMemorySeries series2;
    series2.Append(-1.0, -1.0); // a curve from before, to be replaced
    series2.Append(-0.5, -1.0);
    std::vector<double> SmoothX;
    std::vector<double> SmoothY;
    std::string failure;
    try {
        SmoothApsisSeries(series1, series2, SmoothX, SmoothY);
    } catch (const TOrbitError& e) {
        failure = e.what();
    }
    if (n < 2) {
        if (failure != "Range check error" || series1.Count() != n || series2.Count() != 2)
            Fail("wrong failure of the smoothing of fewer than two points");
    } else if (n == 2) {
        if (failure != "List index out of bounds (2)" || series1.Count() != 2)
            Fail("wrong failure of the smoothing of two points");
    } else {
        if (!failure.empty())
            Fail("the smoothing of three or more points failed");
        if (series1.Count() != 0 || series2.Count() != n - 2)
            Fail("the smoothing did not leave n - 2 points");
        if (SmoothX.size() != static_cast<std::size_t>(n - 2) || SmoothY.size() != SmoothX.size())
            Fail("the smoothing's work arrays are not n - 2 long");
        for (int i = 1; i < series2.Count(); ++i)
            if (!(series2.X(i - 1) <= series2.X(i)))
                Fail("smoothed points not in ascending X order");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t input[kInputSize] = {};
    std::memcpy(input, data, size < kInputSize ? size : kInputSize);

    const bool stepRefused = (input[0] & 0x08) != 0;
    TOrbitInputs inputs;
    inputs.DriftOn = (input[0] & 0x01) != 0;
    inputs.Mode = kModes[((input[0] >> 1) & 3) % 3];
    inputs.Eccentricity = DoubleAt(input + 2);
    inputs.StartAngle = DoubleAt(input + 10);
    inputs.VelocityIncrement = DoubleAt(input + 18);
    inputs.Step = StepFrom(DoubleAt(input + 26), stepRefused);
    const TCallerEnvironment callerEnv = CallerEnvironmentFrom(input[1]);

    TOutcome reference;
    std::fesetenv(FE_DFL_ENV);
    Run(inputs, reference);
    CheckOutcome(reference, inputs, stepRefused);

    TOutcome inCallerEnv;
    Enter(callerEnv);
    const TEnvironmentSnapshot before = Snapshot();
    Run(inputs, inCallerEnv);
    const TEnvironmentSnapshot after = Snapshot();
    fedisableexcept(FE_ALL_EXCEPT);
    std::fesetenv(FE_DFL_ENV);
    if (!(before == after))
        Fail("the run changed the caller's floating-point environment");
    if (!SameOutcome(reference, inCallerEnv))
        Fail("the caller's floating-point environment changed the outcome");

    CheckSmoothing(reference.series);
    return 0;
}
