/*
 * Maps plotting modes to names and back through one table, so ParseModeName reads what ModeName
 * writes; a mode without a row here makes ModeName throw.
 */
#include "text/mode_name.h"

#include "text/name_table.h"

#include <stdexcept>

namespace {

const TNamed<TPlotMode> kModeNames[] = {
    {pmAxisMinusHalfSum, "axis-minus-half-sum"},
    {pmAxisMinusRadius, "axis-minus-radius"},
    {pmHalfSumOfApsides, "half-sum"},
};

} // namespace

const char* ModeName(TPlotMode mode)
{
    if (const char* name = NameOf(kModeNames, mode))
        return name;
    throw std::invalid_argument("no plotting mode " + std::to_string(static_cast<int>(mode)));
}

bool ParseModeName(const std::string& name, TPlotMode& mode) { return ParseName(kModeNames, name, mode); }
