// The run with its derivatives against the plain run, on fuzzed inputs.
//
// Input, zero-padded to 34 bytes, laid out as run_fuzz's: byte 0 bit 0 the
// drift on; 2..9 e, 10..17 phi0, 18..25 dV, 26..33 the step, raw doubles.
// The step is at least 1000 s (a run takes at most 2365 steps).
//
// Checked: the pass ends as the plain runs of the radius and the half-sum
// modes do, with the same fault or refusal and its message, or none; its
// radius samples and half-sums are theirs bit for bit.

#include "orbit/errors.h"
#include "orbit/point_series.h"
#include "orbit/run.h"
#include "orbit/sensitivity_run.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kInputSize = 34;

double DoubleAt(const std::uint8_t* bytes)
{
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class F>
std::string FailureOf(F&& run)
{
    try {
        run();
    } catch (const TOrbitError& failure) {
        return failure.what();
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[kInputSize] = {};
    std::memcpy(bytes, data, size < kInputSize ? size : kInputSize);
    TOrbitInputs inputs;
    inputs.DriftOn = (bytes[0] & 1) != 0;
    inputs.Eccentricity = DoubleAt(bytes + 2);
    inputs.StartAngle = DoubleAt(bytes + 10);
    inputs.VelocityIncrement = DoubleAt(bytes + 18);
    const double step = DoubleAt(bytes + 26);
    inputs.Step = std::isnan(step) ? 1000.0 : (std::fabs(step) >= 1000.0 ? std::fabs(step) : 1000.0 + std::fabs(step));

    TSensitivityRecord record;
    const std::string twin = FailureOf([&] { RunSensitivities(inputs, record); });
    TMemorySeries samples;
    TMemorySeries halfSums;
    inputs.Mode = pmAxisMinusRadius;
    const std::string radiusRun = FailureOf([&] { RunCalculation(inputs, samples); });
    inputs.Mode = pmHalfSumOfApsides;
    const std::string apsisRun = FailureOf([&] { RunCalculation(inputs, halfSums); });
    if (twin != radiusRun || twin != apsisRun)
        std::abort();
    if (record.RadiusSamples.size() != samples.Points().size() || record.Apsides.size() != halfSums.Points().size())
        std::abort();
    for (std::size_t i = 0; i < record.RadiusSamples.size(); ++i) {
        if (!SameBits(record.RadiusSamples[i].Days, samples.Points()[i].X) ||
            !SameBits(record.RadiusSamples[i].Value, samples.Points()[i].Y))
            std::abort();
    }
    for (std::size_t i = 0; i < record.Apsides.size(); ++i) {
        if (!SameBits(record.Apsides[i].Days, halfSums.Points()[i].X) ||
            !SameBits(record.Apsides[i].HalfSum, halfSums.Points()[i].Y))
            std::abort();
    }
    return 0;
}
