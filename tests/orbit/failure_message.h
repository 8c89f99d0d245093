#pragma once

#include <string>

// The message of the failure of type E that `action` throws, or "" when it
// throws none; a failure of another type escapes and fails the test.
template <class E, class F>
std::string MessageOf(F&& action)
{
    try {
        action();
    } catch (const E& failure) {
        return failure.what();
    }
    return "";
}
