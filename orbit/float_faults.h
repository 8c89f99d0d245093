#pragma once

#include <cfenv>

// Floating-point fault handling. The arithmetic runs with every exception
// masked; the sticky flags of invalid operation, division by zero and
// overflow are read after the results they concern have been stored, and a
// raised flag becomes a TFloatFault with the platform's message.

namespace fpfault {

constexpr int kTrapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// For the duration of a run: round to nearest, 64-bit significand, all
// exceptions masked and their flags clear. The caller's environment,
// flags included, comes back on destruction, also when a fault is thrown.
class TFpuSession {
public:
    TFpuSession();
    ~TFpuSession();
    TFpuSession(const TFpuSession&) = delete;
    TFpuSession& operator=(const TFpuSession&) = delete;

private:
    std::fenv_t saved_;
};

// The trapped flags raised so far, read between the computation of
// `stored` and any later use of it. GCC ignores FENV_ACCESS and would
// otherwise move arithmetic across the test; the two empty asm statements
// pin `stored` in memory before the read, and make every later use read it
// again after the test.
template <class T>
inline int RaisedAfter(T& stored)
{
    asm volatile("" : "+m"(stored) : : "memory");
    const int raised = std::fetestexcept(kTrapped);
    asm volatile("" : "+m"(stored) : : "memory");
    return raised;
}

inline void ClearTrapped() { std::feclearexcept(kTrapped); }

// The message for a set of raised flags; with several, the one a trapping
// unit would have reported first for a single operation.
const char* MessageFor(int raised);

// Throws TFloatFault for `raised` if it holds a trapped flag.
void ThrowIfRaised(int raised);

} // namespace fpfault
