#pragma once

#include <cmath>

// The processor's own 80-bit sine, cosine, tangent and arc tangent.
// fsin/fcos/fptan accept |x| < 2^63 only; beyond that the x87 leaves its
// operand unchanged, so those arguments (and NaN) go to the C library.
namespace x87 {

constexpr long double kTrigLimit = 0x1p63L;

inline void SinCos(long double x, long double& sine, long double& cosine)
{
    if (std::fabs(x) < kTrigLimit) {
        long double s, c;
        asm("fsincos" : "=t"(c), "=u"(s) : "0"(x));
        sine = s;
        cosine = c;
    } else {
        sine = std::sin(x);
        cosine = std::cos(x);
    }
}

inline long double Sin(long double x)
{
    if (!(std::fabs(x) < kTrigLimit))
        return std::sin(x);
    long double s;
    asm("fsin" : "=t"(s) : "0"(x));
    return s;
}

inline long double Cos(long double x)
{
    if (!(std::fabs(x) < kTrigLimit))
        return std::cos(x);
    long double c;
    asm("fcos" : "=t"(c) : "0"(x));
    return c;
}

inline long double Tan(long double x)
{
    if (!(std::fabs(x) < kTrigLimit))
        return std::tan(x);
    long double t;
    // fptan pushes 1.0 above the tangent; drop it.
    asm("fptan\n\tfstp %%st(0)" : "=t"(t) : "0"(x));
    return t;
}

// atan(y), as the two-argument form atan2(y, 1).
inline long double ArcTan(long double y)
{
    long double a;
    asm("fpatan" : "=t"(a) : "0"(1.0L), "u"(y) : "st(1)");
    return a;
}

inline long double Sqrt(long double x) { return std::sqrt(x); }

} // namespace x87
