#pragma once

// The orbit integrator: the run constants, the start of a run and one
// fixed step of the explicit scheme, in 80-bit extended arithmetic with
// every named result rounded to a double.

#include "orbit/types.h"

#include <cstdint>

// Formed anew at the start of every run, each held as a double.
struct TRunConstants {
    double SemiMajorAxis;   // a, m
    double GravParam;       // mu, m^3/s^2
    double DriftAmplitude;  // D, m/s^2; exactly 0 with the drift off
    double DriftPeriodDays; // 27.35
    double TwoPiApprox;     // 6.28318, deliberately not 2 pi
    double SecondsPerDay;   // 86400
};

// 10^exponent by square-and-multiply in extended precision; the reciprocal
// for a negative exponent.
long double PowerOfTen(int exponent);

// The constants of a run with the drift on or off.
TRunConstants MakeRunConstants(bool driftOn);

// Semi-latus rectum p = (1 - e e) a and start radius r0 = p / (1 + e).
struct TStartGeometry {
    double SemiLatusRectum;
    double StartRadius;
};
TStartGeometry StartGeometry(double eccentricity, const TRunConstants& constants);

// Start speed V0 = sqrt(mu / p (e e + 1 + 2 e)) + dV.
double StartSpeed(double eccentricity, double semiLatusRectum, double velocityIncrement,
                  const TRunConstants& constants);

struct TInitialState {
    TOrbitState State;
    double SemiLatusRectum;
};
// The state at t = 0: at r0, moving horizontally with V0. Faults throw TFloatFault.
TInitialState InitialState(const TOrbitInputs& inputs, const TRunConstants& constants);

// The same state from start values already formed, for a caller that forms
// them one at a time (StartGeometry, then StartSpeed).
TInitialState InitialStateOf(const TStartGeometry& geometry, double startSpeed);

struct TStepResult {
    TOrbitState State;
    double Time; // t = I dt, s
    double Days; // t / 86400
};

// Advances `state`, which holds at (stepIndex - 1) dt, to stepIndex dt.
// An invalid operation, a division by zero or an overflow throws
// TFloatFault naming the first one in evaluation order.
TStepResult IntegrateStep(const TOrbitState& state, const TOrbitInputs& inputs,
                          const TRunConstants& constants, std::int32_t stepIndex);
