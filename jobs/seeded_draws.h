#pragma once

// Seeded normal draws for the runs of a Monte Carlo study. Run i of seed S
// draws from Philox4x64-10 keyed by (S, i), so its inputs depend on those
// two numbers only: the same for any order, any number of workers, any
// part of a study.

#include "orbit/tangent_step.h"
#include "orbit/types.h"
#include "text/sigma_text.h"

#include <cstdint>

// Four standard normal variates, one per input (e, phi0, dV, drift).
struct TNormalDraws {
    double Of[kSensitivityInputs] = {0.0, 0.0, 0.0, 0.0};
};

// The draws of run `runIndex` of `seed`. The counter block (0, 0, 0, 0)
// under key (seed, runIndex) gives four 64-bit words w0..w3; each pair
// (w, w') gives two variates by Box-Muller on 53-bit fractions:
//   u = ((w >> 11) + 1) 2^-53 in (0, 1], v = (w' >> 11) 2^-53 in [0, 1),
//   rho = sqrt(-2 ln u), z = rho cos(2 pi v), z' = rho sin(2 pi v),
// in 80-bit with the processor's own logarithm, sine and cosine, each
// rounded to a double. (w0, w1) give e and phi0, (w2, w3) dV and drift.
TNormalDraws NormalDraws(std::uint64_t seed, std::uint64_t runIndex);

// A run's inputs drawn around the given ones.
struct TDrawnInputs {
    TOrbitInputs Inputs;     // e + sigma z, phi0 + sigma z, dV + sigma z
    double DriftScale = 1.0; // the drift amplitude's factor, 1 + sigma z
};

// The inputs of run `runIndex` of `seed` around `base`, each input moved by
// its sigma times its draw (an input without a sigma keeps its value).
TDrawnInputs DrawnInputs(const TOrbitInputs& base, const TInputSigmas& sigmas, std::uint64_t seed,
                         std::uint64_t runIndex);
