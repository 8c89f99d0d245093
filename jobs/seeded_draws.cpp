/*
 * Makes the random inputs of one run as a pure function of seed and run index, with no generator
 * state kept between calls. One block of four random words becomes two pairs of normal variates,
 * which DrawnInputs scales by the sigmas and adds to the base inputs.
 */
#include "jobs/seeded_draws.h"

#include "orbit/float_faults.h"
#include "orbit/x87_math.h"

#include <Random123/philox.h>

#include <cmath>

namespace {

// 2 pi correctly rounded to the 64-bit significand.
constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
constexpr long double kTwoToMinus53 = 0x1p-53L;

// Two variates from two words, as NormalDraws states.
void BoxMuller(std::uint64_t first, std::uint64_t second, double& z, double& zNext)
{
    // The + 1 keeps u above zero, where the logarithm is not finite. A first word of 0 gives u =
    // 2^-53 and rho = sqrt(106 ln 2), about 8.57, the largest magnitude a draw can reach.
    const long double u = static_cast<long double>((first >> 11) + 1) * kTwoToMinus53;
    const long double v = static_cast<long double>(second >> 11) * kTwoToMinus53;
    const long double rho = std::sqrt(-2.0L * x87::Log(u));
    long double sine = 0.0L;
    long double cosine = 0.0L;
    x87::SinCos(kTwoPi * v, sine, cosine);
    z = static_cast<double>(rho * cosine);
    zNext = static_cast<double>(rho * sine);
}

} // namespace

TNormalDraws NormalDraws(std::uint64_t seed, std::uint64_t runIndex)
{
    // Round to nearest at the 64-bit significand, whatever the caller set.
    fpfault::TFpuSession fpu;
    using TPhilox = r123::Philox4x64;
    const TPhilox::ctr_type counter = {{0, 0, 0, 0}};
    const TPhilox::key_type key = {{seed, runIndex}};
    const TPhilox::ctr_type words = TPhilox()(counter, key);
    TNormalDraws draws;
    BoxMuller(words[0], words[1], draws.Of[siEccentricity], draws.Of[siStartAngle]);
    BoxMuller(words[2], words[3], draws.Of[siVelocityIncrement], draws.Of[siDrift]);
    return draws;
}

TDrawnInputs DrawnInputs(const TOrbitInputs& base, const TInputSigmas& sigmas, std::uint64_t seed,
                         std::uint64_t runIndex)
{
    const TNormalDraws z = NormalDraws(seed, runIndex);
    const auto moved = [&](TSensitivityInput input) { return sigmas.Of[input] * z.Of[input]; };
    TDrawnInputs drawn;
    drawn.Inputs = base;
    drawn.Inputs.Eccentricity = base.Eccentricity + moved(siEccentricity);
    drawn.Inputs.StartAngle = base.StartAngle + moved(siStartAngle);
    drawn.Inputs.VelocityIncrement = base.VelocityIncrement + moved(siVelocityIncrement);
    // The drift moves as a factor outside Inputs, so the caller has to pass it on separately. A
    // sigma of 0.1 and a draw of -0.5 give 0.95.
    drawn.DriftScale = 1.0 + moved(siDrift);
    return drawn;
}
