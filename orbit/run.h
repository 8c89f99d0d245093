#pragma once

// A calculation run: the orbit integrated from t = 0 until the first step
// ending after RunEndTime, with the points of the chosen mode appended to a
// series the moment they are found.

#include "orbit/integrator.h"
#include "orbit/located_apsis.h"
#include "orbit/point_series.h"
#include "orbit/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The run goes on while the end time of the step just taken is not past this.
constexpr double RunEndTime = 2363050.0; // s: 27.35 days plus 10 s
// pmAxisMinusRadius samples when K dt equals this exactly.
constexpr double SampleInterval = 1000.0; // s

// The message of a step that is not positive.
extern const char* const StepNotPositiveMessage;

// The smallest step whose run the 32-bit step counter carries to the end
// time (about 0.0011 s).
double SmallestStep();

// The message of a step below SmallestStep, which names the smallest step
// accepted, rounded up to five digits so that the number as written is
// accepted: "... наименьший допустимый шаг 0,0011004 с".
std::string StepTooSmallMessage();

// Without a positive step t never passes the end time; with one too small
// the 32-bit step counter overflows first. Throws TStepRefused for both,
// alike under any floating-point settings of the caller.
void RefuseEndlessStep(double dt);

// A run's progress is told every this many steps.
constexpr std::int32_t kStepsPerProgressReport = 1 << 16;

// Told now and then during a run (every 65536 steps) the share of the end
// time reached so far, between 0 and 1; returns false to stop the run there.
using TRunProgress = std::function<bool(double share)>;

// Runs the calculation for `inputs` (numbers already converted), appending
// to `series1`. Returns whether the smoothing may follow: true after a run in
// pmHalfSumOfApsides that reached its end, false after any other run and
// after one that `progress` stopped. A step that is not positive, or so small
// that the 32-bit step counter could not reach the end time, throws
// TStepRefused before the first step; an arithmetic fault throws TFloatFault,
// leaving the points found before it. The caller's floating-point
// environment is the same afterwards.
bool RunCalculation(const TOrbitInputs& inputs, TPointSeries& series1,
                    const TRunProgress& progress = {});

// The same run from start values the caller has formed already (with
// MakeRunConstants and InitialState, or StartGeometry and StartSpeed for
// `inputs`), so that they are formed once.
bool RunFromStart(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                  TPointSeries& series1, const TRunProgress& progress = {});

// RunFromStart that in the half-sum modes also appends each apsis located
// between steps to `located` (orbit/located_apsis.h), one per grid apsis;
// the grid points are the same bits. The radius mode locates none.
bool RunFromStartLocating(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                          TPointSeries& series1, std::vector<TLocatedApsis>& located,
                          const TRunProgress& progress = {});
