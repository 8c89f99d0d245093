#pragma once

// The plotting modes by name, as the CSV files and the command line write
// them: "axis-minus-half-sum", "axis-minus-radius", "half-sum".

#include "orbit/types.h"

#include <string>

// The name of `mode`; throws std::invalid_argument for a value outside TPlotMode.
const char* ModeName(TPlotMode mode);

// Sets `mode` to the mode named exactly `name` and returns true; returns
// false, leaving `mode` alone, for any other text.
bool ParseModeName(const std::string& name, TPlotMode& mode);
