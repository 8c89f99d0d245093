#pragma once

// Sweeps: one input or several varied over evenly spaced values, a grid of
// runs numbered from 0 with the last axis varying fastest, and contiguous
// shares of that grid for spreading it over processes or hosts.

#include "orbit/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The inputs a sweep can vary.
enum class TSweepInput {
    Eccentricity,
    Step,
    Angle,
    VelocityIncrement,
};

// The input's name on the command line: "eccentricity", "step", "angle" or "dv".
const char* SweepInputName(TSweepInput input);

// Sets `input` to the one named exactly `name`, or by its column's name in
// the CSV ("e", "dt", "phi0", "dv"), and returns true; false for any other text.
bool ParseSweepInputName(const std::string& name, TSweepInput& input);

// Sets the field of `inputs` that `input` names.
void SetSweepInput(TOrbitInputs& inputs, TSweepInput input, double value);

// Count values from From to To, both included.
struct TSweepAxis {
    TSweepInput Input = TSweepInput::Eccentricity;
    double From = 0.0;
    double To = 0.0;
    std::size_t Count = 1;
};

// Value `i` (from 0) of `axis`: the double nearest to the exact rational
// from + i (to - from) / (Count - 1), from and to being the shortest
// decimals that read as From and To (those typed, for up to 15 significant
// digits); the first is From and the last To exactly, so a Count of 1
// gives From. Where the exact sum does not fit in 128-bit integers, the
// same formula in double arithmetic.
double SweepValue(const TSweepAxis& axis, std::size_t i);

// A grid over `Base`: every combination of the axes' values, the last axis
// varying fastest. No axis: the one run of `Base`. Two axes of one input:
// the later one's value holds.
struct TSweep {
    TOrbitInputs Base;
    std::vector<TSweepAxis> Axes;
};

// The number of runs, the product of the axes' counts; nullopt when it does
// not fit in a std::size_t.
std::optional<std::size_t> SweepRunCount(const TSweep& sweep);

// The inputs of run `index` (from 0, below SweepRunCount).
TOrbitInputs SweepRunInputs(const TSweep& sweep, std::size_t index);

// The runs First to Last - 1.
struct TRunRange {
    std::size_t First = 0;
    std::size_t Last = 0;
};

// The `part`-th (from 1) of `parts` contiguous shares of `runCount` runs:
// the first runCount % parts shares hold one run more than the others, and
// the shares in order cover every run once. Needs 1 <= part <= parts.
TRunRange SweepPart(std::size_t runCount, std::size_t part, std::size_t parts);
