// Seeded normal draws: fixed values for fixed seeds, the same whatever the
// order runs are drawn in or the caller's floating-point settings, and
// normal in distribution.

#include "jobs/seeded_draws.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct TKnownDraws {
    std::uint64_t Seed;
    std::uint64_t Run;
    double Z[kSensitivityInputs];
};

// Pinned: a change to the generator, its key, or the variates' formula shows here.
const TKnownDraws kKnown[] = {
    {0ULL, 0ULL, {0x1.5d4586acfd1efp+0, -0x1.bca49ada6c987p+0, -0x1.2a9e3a7ab3d4dp-1, 0x1.755340993b16fp-6}},
    {0ULL, 1ULL, {0x1.5d909fb0b5c4ap-1, -0x1.70e793f1cb11bp-1, 0x1.32b64c3d803bcp+0, -0x1.0481a54439f9fp+1}},
    {1ULL, 0ULL, {-0x1.c1340eb924597p-2, -0x1.0861bd5284dd9p-1, 0x1.f9dd19219ea82p-4, 0x1.ab7012ffa65cap-2}},
    {20270104ULL, 999ULL, {-0x1.12553f12661cfp-3, -0x1.1eee93901bd49p+0, -0x1.8cc3d9f2edd84p-1, 0x1.453756be38832p+0}},
    {18446744073709551615ULL, 1ULL, {-0x1.06f0fdd2b34cp-2, 0x1.f42b5b2e59a7bp-2, -0x1.6bc6eef7ab97ap+0, 0x1.d18630b7a229dp+0}},
};

bool SameDraws(const TNormalDraws& a, const TNormalDraws& b)
{
    return std::memcmp(a.Of, b.Of, sizeof a.Of) == 0;
}

TEST(SeededDraws, FixedSeedsGiveTheKnownValues)
{
    for (const TKnownDraws& known : kKnown) {
        const TNormalDraws z = NormalDraws(known.Seed, known.Run);
        for (int i = 0; i < kSensitivityInputs; ++i)
            EXPECT_EQ(z.Of[i], known.Z[i]) << known.Seed << " " << known.Run << " " << i;
    }
}

TEST(SeededDraws, DoNotDependOnTheOrderOfRunsNorTheCallersPrecision)
{
    constexpr std::uint64_t kSeed = 42;
    constexpr int kRuns = 200;
    std::vector<TNormalDraws> forward;
    for (int run = 0; run < kRuns; ++run)
        forward.push_back(NormalDraws(kSeed, run));

    // Backwards, with other seeds' draws in between, under a caller's
    // 24-bit precision and upward rounding.
    fenv_t saved;
    fegetenv(&saved);
    fesetround(FE_UPWARD);
    unsigned short control;
    asm volatile("fnstcw %0" : "=m"(control));
    const unsigned short single = static_cast<unsigned short>(control & ~0x0300u);
    asm volatile("fldcw %0" : : "m"(single));
    std::vector<TNormalDraws> backward(kRuns);
    for (int run = kRuns - 1; run >= 0; --run) {
        NormalDraws(kSeed + 1, run);
        backward[run] = NormalDraws(kSeed, run);
    }
    fesetenv(&saved);

    for (int run = 0; run < kRuns; ++run)
        EXPECT_TRUE(SameDraws(forward[run], backward[run])) << run;
    // Neighbouring runs and seeds draw apart.
    EXPECT_FALSE(SameDraws(NormalDraws(kSeed, 0), NormalDraws(kSeed, 1)));
    EXPECT_FALSE(SameDraws(NormalDraws(kSeed, 0), NormalDraws(kSeed + 1, 0)));
    EXPECT_FALSE(SameDraws(NormalDraws(1, 0), NormalDraws(0, 1)));
}

// Mean, variance and the share within one sigma of each input's variates,
// over many runs: a wrong scale, angle or logarithm moves them far out.
TEST(SeededDraws, AreStandardNormal)
{
    constexpr int kRuns = 40000;
    for (int input = 0; input < kSensitivityInputs; ++input) {
        double sum = 0.0;
        double sumOfSquares = 0.0;
        int withinOne = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double z = NormalDraws(7, run).Of[input];
            sum += z;
            sumOfSquares += z * z;
            withinOne += std::fabs(z) < 1.0;
        }
        const double mean = sum / kRuns;
        EXPECT_NEAR(mean, 0.0, 0.02) << input;
        EXPECT_NEAR(sumOfSquares / kRuns - mean * mean, 1.0, 0.03) << input;
        EXPECT_NEAR(static_cast<double>(withinOne) / kRuns, 0.682689, 0.01) << input;
    }
}

TEST(SeededDraws, MoveEachInputByItsSigma)
{
    const TOrbitInputs base{0.005, 2.0, 1.57, 10.0, true, pmHalfSumOfApsides};
    const TNormalDraws z = NormalDraws(3, 5);
    TInputSigmas sigmas;
    sigmas.Of[siEccentricity] = 1e-4;
    sigmas.Of[siDrift] = 0.1;
    const TDrawnInputs drawn = DrawnInputs(base, sigmas, 3, 5);
    EXPECT_EQ(drawn.Inputs.Eccentricity, 0.005 + 1e-4 * z.Of[siEccentricity]);
    EXPECT_EQ(drawn.DriftScale, 1.0 + 0.1 * z.Of[siDrift]);
    // Without a sigma an input keeps its value, and the rest stays as given.
    EXPECT_EQ(drawn.Inputs.StartAngle, 1.57);
    EXPECT_EQ(drawn.Inputs.VelocityIncrement, 10.0);
    EXPECT_EQ(drawn.Inputs.Step, 2.0);
    EXPECT_TRUE(drawn.Inputs.DriftOn);
}

} // namespace
