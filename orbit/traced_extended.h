#pragma once

#include "orbit/float_faults.h"
#include "orbit/x87_math.h"

// An extended value whose every operation is tested for a trapped fault as
// soon as it is done. Evaluating a formula with it names the first faulting
// operation in evaluation order, as a trapping unit would. It is the slow
// twin of plain long double: the step runs with it only to name a fault, the
// start values always.
struct TTracedExtended {
    long double Value;

    TTracedExtended(long double value) : Value(Checked(value)) {}

    static long double Checked(long double value)
    {
        fpfault::ThrowIfRaised(fpfault::RaisedAfter(value));
        return value;
    }
};

using TTx = TTracedExtended;

inline TTx operator+(TTx a, TTx b) { return TTx(a.Value + b.Value); }
inline TTx operator-(TTx a, TTx b) { return TTx(a.Value - b.Value); }
inline TTx operator*(TTx a, TTx b) { return TTx(a.Value * b.Value); }
inline TTx operator/(TTx a, TTx b) { return TTx(a.Value / b.Value); }

inline TTx Sin(TTx x) { return TTx(x87::Sin(x.Value)); }
inline TTx Tan(TTx x) { return TTx(x87::Tan(x.Value)); }
inline TTx ArcTan(TTx y) { return TTx(x87::ArcTan(y.Value)); }
inline TTx Sqrt(TTx x) { return TTx(x87::Sqrt(x.Value)); }
inline void SinCos(TTx x, TTx& sine, TTx& cosine)
{
    long double s, c;
    x87::SinCos(x.Value, s, c);
    sine = TTx(s);
    cosine = TTx(c);
}

// Rounds to a double as a stored result; an overflowing store is a fault.
inline double Stored(TTx x)
{
    double stored = static_cast<double>(x.Value);
    fpfault::ThrowIfRaised(fpfault::RaisedAfter(stored));
    return stored;
}

// The same vocabulary for plain long double, the fast path.
inline long double Sin(long double x) { return x87::Sin(x); }
inline long double Tan(long double x) { return x87::Tan(x); }
inline long double ArcTan(long double y) { return x87::ArcTan(y); }
inline long double Sqrt(long double x) { return x87::Sqrt(x); }
inline void SinCos(long double x, long double& sine, long double& cosine) { x87::SinCos(x, sine, cosine); }
inline double Stored(long double x) { return static_cast<double>(x); }
