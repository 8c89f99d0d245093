#include "text/mode_name.h"

#include <stdexcept>

namespace {

struct TModeName {
    TPlotMode Mode;
    const char* Name;
};

const TModeName kModeNames[] = {
    {pmAxisMinusHalfSum, "axis-minus-half-sum"},
    {pmAxisMinusRadius, "axis-minus-radius"},
    {pmHalfSumOfApsides, "half-sum"},
};

} // namespace

const char* ModeName(TPlotMode mode)
{
    for (const TModeName& entry : kModeNames) {
        if (entry.Mode == mode)
            return entry.Name;
    }
    throw std::invalid_argument("no plotting mode " + std::to_string(static_cast<int>(mode)));
}

bool ParseModeName(const std::string& name, TPlotMode& mode)
{
    for (const TModeName& entry : kModeNames) {
        if (name == entry.Name) {
            mode = entry.Mode;
            return true;
        }
    }
    return false;
}
