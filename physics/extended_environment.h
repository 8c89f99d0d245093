#pragma once

#include <cfenv>

// For its lifetime, the thread computes in 80-bit extended precision,
// rounding to nearest, with every floating-point exception masked; the
// caller's environment (its traps, precision and flags) comes back at the end.
class TExtendedEnvironment {
public:
    TExtendedEnvironment();
    ~TExtendedEnvironment();
    TExtendedEnvironment(const TExtendedEnvironment&) = delete;
    TExtendedEnvironment& operator=(const TExtendedEnvironment&) = delete;

private:
    std::fenv_t Saved;
};
