#pragma once

// What the tests of the core, the jobs, the text and the window share,
// without Qt: the inputs the form starts with, comparisons of stored results
// bit for bit, and the x87 unit's precision control.

#include "orbit/types.h"

#include <cstring>
#include <type_traits>
#include <vector>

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

// Whether `a` and `b` hold the same points, bit for bit.
inline bool SamePoints(const std::vector<TChartPoint>& a, const std::vector<TChartPoint>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Sets the precision control of the x87 control word to `bits` (0x0000 a
// 24-bit significand, 0x0300 a 64-bit one); a new thread inherits it.
inline void SetX87Precision(unsigned short bits)
{
    unsigned short control;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~0x0300) | bits);
    asm volatile("fldcw %0" : : "m"(control));
}
