#pragma once

#include <cfenv>

// Floating-point fault handling. The arithmetic runs with every exception
// masked; the sticky flags of invalid operation, division by zero and
// overflow are read after the results they concern have been stored, and a
// raised flag becomes a TFloatFault with the platform's message.

namespace fpfault {

constexpr int kTrapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08,
              "the x87 status word and MXCSR hold these flags in these bits");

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
    // What fetestexcept reads, inline: the x87 status word and the SSE
    // MXCSR hold the flags in the same bits as the FE_ constants.
    unsigned short x87Status;
    unsigned sseStatus;
    asm volatile("fnstsw %0" : "=am"(x87Status));
    asm volatile("stmxcsr %0" : "=m"(sseStatus));
    asm volatile("" : "+m"(stored) : : "memory");
    return static_cast<int>((x87Status | sseStatus) & kTrapped);
}

inline void ClearTrapped() { std::feclearexcept(kTrapped); }

// The message for a set of raised flags; with several, the one a trapping
// unit would have reported first for a single operation.
const char* MessageFor(int raised);

// Throws TFloatFault for `raised` if it holds a trapped flag.
void ThrowIfRaised(int raised);

} // namespace fpfault
