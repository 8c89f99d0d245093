#pragma once

#include <cfenv>
#include <cmath>

// The processor's own 80-bit sine, cosine, tangent and arc tangent.
// fsin/fcos/fptan accept |x| < 2^63 only; beyond that the x87 leaves its
// operand unchanged, so those arguments (and NaN) go to the C library.
// The arc tangent takes any argument; a NaN passes through it quietly and
// faults at the sine and cosine that follow it in every step.
namespace x87 {

constexpr long double kTrigLimit = 0x1p63L;

// Whether the x87 instruction takes `x`. A NaN argument counts as an
// invalid operation, raised here explicitly: left to the comparison, it
// would depend on whether the compiler picks a signalling or a quiet one.
inline bool InTrigRange(long double x)
{
    if (std::isless(std::fabs(x), kTrigLimit))
        return true;
    if (std::isnan(x))
        std::feraiseexcept(FE_INVALID);
    return false;
}

inline void SinCos(long double x, long double& sine, long double& cosine)
{
    if (InTrigRange(x)) {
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
    if (!InTrigRange(x))
        return std::sin(x);
    long double s;
    asm("fsin" : "=t"(s) : "0"(x));
    return s;
}

inline long double Cos(long double x)
{
    if (!InTrigRange(x))
        return std::cos(x);
    long double c;
    asm("fcos" : "=t"(c) : "0"(x));
    return c;
}

inline long double Tan(long double x)
{
    if (!InTrigRange(x))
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

// ln x as ln 2 times log2 x (fyl2x).
inline long double Log(long double x)
{
    long double y;
    asm("fldln2\n\tfxch %%st(1)\n\tfyl2x" : "=t"(y) : "0"(x));
    return y;
}

inline long double Sqrt(long double x) { return std::sqrt(x); }

} // namespace x87
