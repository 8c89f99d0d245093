#pragma once

// What the tests of the core and of the window share, without Qt: the
// inputs the form starts with, and a comparison of stored results bit for bit.

#include "orbit/types.h"

#include <cstring>
#include <type_traits>

// What the form's start-up fields are read as (e = 0.005, a step of 2 s,
// 1.57 rad, no increment, the drift on), plotted in `mode`.
inline TOrbitInputs DefaultInputs(TPlotMode mode = pmHalfSumOfApsides)
{
    return TOrbitInputs{0.005, 2.0, 1.57, 0.0, true, mode};
}

// Whether `a` and `b` hold the same bits: unlike ==, it tells -0 from +0
// and takes a NaN as equal to itself. For doubles and records of doubles.
template <class T>
bool SameBits(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>, "compared as raw bytes");
    return std::memcmp(&a, &b, sizeof a) == 0;
}
