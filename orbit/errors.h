#pragma once

#include <stdexcept>
#include <string>

// Every failure of a command is one of these; its message is what the user reads.
struct TOrbitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A trapped floating-point operation: invalid, division by zero or overflow.
struct TFloatFault : TOrbitError {
    using TOrbitError::TOrbitError;
};

// A series read outside its points: "List index out of bounds (%d)".
struct TListIndexError : TOrbitError {
    explicit TListIndexError(long long index)
        : TOrbitError("List index out of bounds (" + std::to_string(index) + ")") {}
};

// A work array given a negative length.
struct TRangeError : TOrbitError {
    TRangeError() : TOrbitError("Range check error") {}
};

// A step the run cannot carry to its end time.
struct TStepRefused : TOrbitError {
    using TOrbitError::TOrbitError;
};
