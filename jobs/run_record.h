#pragma once

// What one run leaves behind: its inputs, its points and how it ended.
// A fault or a refused step is an outcome of the record, not an exception.

#include "orbit/integrator.h"
#include "orbit/run.h"
#include "orbit/run_outcome.h"
#include "orbit/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The estimate and the reference beside a run (jobs/accuracy_record.h).
struct TRunAccuracy;
// The derivative pass beside a run (orbit/sensitivity_run.h).
struct TSensitivityRecord;

struct TRunRecord {
    TOrbitInputs Inputs;
    std::vector<TChartPoint> Points;
    TRunOutcome Outcome = TRunOutcome::Finished;
    std::string Message;
    bool SmoothingAllowed = false; // what the run gives; false unless it finished
    // The apsides located between steps, one per point in the half-sum
    // modes (none in the radius mode), and the start radius the first
    // half-sum takes.
    std::vector<TLocatedApsis> Located;
    double StartRadius = 0.0;
    double Seconds = 0.0;          // wall time of the run
    // Only when asked for (RecordRunWithAccuracy); shared, so records stay cheap to move and copy.
    std::shared_ptr<const TRunAccuracy> Accuracy;
    // Only when asked for (jobs/sensitivity_record.h).
    std::shared_ptr<const TSensitivityRecord> Sensitivities;
    double DriftFactor = 1.0; // the drift amplitude's factor: a Monte Carlo run's draw, else 1
};

// How a run ended, for the record.
struct TRunEnd {
    TRunOutcome Outcome = TRunOutcome::Finished;
    std::string Message;
    bool SmoothingAllowed = false;
};

// How `run` ended: its own end, or a refused step or a fault of the orbit
// as the outcome with its message. Every run catches its failures here;
// anything else (too little memory, say) goes on to the caller.
TRunEnd CaughtOutcome(const std::function<TRunEnd()>& run);

// Runs `inputs` from start values already formed, appending the points to
// `points` as they are found; `progress` may stop it. Catches the run's own
// failures into the result. With `located`, the apsides located between
// steps go there too.
TRunEnd RunFromStartToEnd(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                          TPointSeries& points, const TRunProgress& progress = {},
                          std::vector<TLocatedApsis>* located = nullptr);

// One whole run into a record, its located apsides too: the constants and
// start values are formed here, so a fault among them (e = 1, say) is the
// record's outcome too.
TRunRecord RecordRun(const TOrbitInputs& inputs, const TRunProgress& progress = {});
