/*
 * Gives a run its own floating-point environment, restoring the caller's afterwards, and turns
 * raised sticky flags into a thrown fault.
 */
#include "orbit/float_faults.h"

#include "orbit/errors.h"

namespace fpfault {

namespace {

// Precision control of the x87 control word: 11 = 64-bit significand.
constexpr unsigned short kPrecisionMask = 0x0300;
constexpr unsigned short kExtendedPrecision = 0x0300;

void SetExtendedPrecision()
{
    unsigned short control;
    asm volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~kPrecisionMask) | kExtendedPrecision);
    asm volatile("fldcw %0" : : "m"(control));
}

} // namespace

TFpuSession::TFpuSession()
{
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(FE_TONEAREST);
    // Comes after fesetenv, which would overwrite a precision set earlier.
    SetExtendedPrecision();
    std::feclearexcept(FE_ALL_EXCEPT);
}

TFpuSession::~TFpuSession() { std::fesetenv(&saved_); }

const char* MessageFor(int raised)
{
    // The first match wins: 0x09, invalid together with overflow, reports the invalid operation.
    if (raised & FE_INVALID)
        return "Invalid floating point operation";
    if (raised & FE_DIVBYZERO)
        return "Floating point division by zero";
    if (raised & FE_OVERFLOW)
        return "Floating point overflow";
    return nullptr;
}

void ThrowIfRaised(int raised)
{
    // Untrapped flags such as FE_INEXACT are masked off, giving null and no throw.
    if (const char* message = MessageFor(raised & kTrapped))
        throw TFloatFault(message);
}

} // namespace fpfault
