#pragma once

#include "text/sigma_text.h"

#include <optional>

// What the output holds beyond a run's own points; each choice adds its
// curves to a record and its columns to the summary.
struct TStudyOptions {
    bool Smoothed = false; // the semi-axis evolution of a half-sum run
    bool StepError = false; // the step-halving estimate of the run's error
    bool Reference = false; // the physical reference beside the run
    bool ErrorCheck = false; // with StepError: the estimate's self-check by a run at dt/4
    bool Located = false;      // the half-sums of apsides located between steps
    bool Extrapolated = false; // with StepError: the curve extrapolated to a vanishing step
    bool Sensitivity = false; // the derivatives of every curve by e, phi0, dV and the drift
    std::optional<TInputSigmas> Sigmas = std::nullopt; // the linear band from the derivatives (implies Sensitivity)
    bool Drawn = false; // runs drawn at random: each summary row gives its drift factor
};
