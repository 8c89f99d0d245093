#pragma once

// A table of values and their names, looked up both ways.

#include <cstddef>
#include <string>

template <class TValue>
struct TNamed {
    TValue Value;
    const char* Name;
};

// The name of `value` in `table`; nullptr when it has none.
template <class TValue, std::size_t N>
const char* NameOf(const TNamed<TValue> (&table)[N], TValue value)
{
    for (const TNamed<TValue>& entry : table) {
        if (entry.Value == value)
            return entry.Name;
    }
    return nullptr;
}

// Sets `value` to the value named exactly `name` in `table` and returns
// true; returns false, leaving `value` alone, for any other text.
template <class TValue, std::size_t N>
bool ParseName(const TNamed<TValue> (&table)[N], const std::string& name, TValue& value)
{
    for (const TNamed<TValue>& entry : table) {
        if (name == entry.Name) {
            value = entry.Value;
            return true;
        }
    }
    return false;
}
