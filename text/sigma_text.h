#pragma once

// The text of the inputs' standard deviations, "e=1e-4,phi0=0.01,dv=1": any
// of e (or eccentricity), phi0 (or angle), dv and drift, each once, with a
// finite σ not below zero. The drift's σ is relative to its amplitude.

#include "orbit/errors.h"
#include "orbit/tangent_step.h"

#include <string>

// 1σ of each input, independent normal; 0 for an input not given.
struct TInputSigmas {
    double Of[kSensitivityInputs] = {0.0, 0.0, 0.0, 0.0};
    bool Given[kSensitivityInputs] = {false, false, false, false};
};

// A refused text; the message names the fault in Russian.
struct TSigmaTextError : TOrbitError {
    using TOrbitError::TOrbitError;
};

// The σ of `text` as given to `option` (named in the messages).
TInputSigmas ReadInputSigmas(const std::string& text, const std::string& option = "--sigma");

// The name of an input as written in the text and in CSV columns: e, phi0, dv, drift.
const char* SigmaInputName(TSensitivityInput input);
