#pragma once

// The command line of kestrova-run: what to run, how to write it, where.

#include "study/description.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class TCliAction {
    Run,
    ShowHelp,
    ShowVersion,
};

struct TCommandLine {
    TCliAction Action = TCliAction::Run;
    TStudyDescription Options;
    std::string HelpText; // for ShowHelp
};

// A bad command line; the message names the option or value, in Russian.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name; throws TUsageError.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// `text` read as the options' numbers are, a point as decimal separator;
// throws TUsageError naming `optionName`.
double OptionNumber(const char* optionName, const std::string& text);

// The inputs of a run when none is given.
TOrbitInputs DefaultInputs();

// One --sweep text, NAME=FROM:TO:COUNT, read as --sweep reads it; throws TUsageError.
TSweepAxis ParseSweepAxis(const std::string& text);
