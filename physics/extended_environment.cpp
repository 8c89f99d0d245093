#include "physics/extended_environment.h"

namespace {

// x87 control word: all six exceptions masked (bits 0-5), 64-bit
// significand (precision control 11), round to nearest (rounding control 00).
constexpr unsigned short kExtendedMaskedNearest = 0x037F;

} // namespace

TExtendedEnvironment::TExtendedEnvironment()
{
    std::fegetenv(&Saved);
    // The default environment masks everything and rounds to nearest in
    // both units; the x87 precision is set explicitly, whatever the C
    // library's default holds.
    std::fesetenv(FE_DFL_ENV);
    const unsigned short control = kExtendedMaskedNearest;
    asm volatile("fldcw %0" : : "m"(control));
}

TExtendedEnvironment::~TExtendedEnvironment()
{
    // The flags raised here are dropped: the saved status word comes back
    // with the caller's own flags, so no trap of the caller fires on ours.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&Saved);
}
