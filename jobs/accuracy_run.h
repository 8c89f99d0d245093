#pragma once

// A run with what tells how true it is: the companion run at dt/2 (and, for
// the estimate's self-check, a run at dt/4) going on beside it, and the
// physical reference.

#include "jobs/accuracy_record.h"
#include "jobs/run_record.h"

// The companion of a run: the same inputs at dt/2. In the radius mode it
// samples at the run's own sample times (step 2 I for the run's step I).
TRunRecord CompanionRecord(const TOrbitInputs& inputs, const TRunProgress& progress = {});

// The self-check's run: the same inputs at dt/4, in the radius mode at step 4 I.
TRunRecord ErrorCheckRecord(const TOrbitInputs& inputs, const TRunProgress& progress = {});

// The reference's inputs for a run of `inputs`; in the radius mode its
// sample times are the run's, I dt.
TReferenceInputs ReferenceInputsOf(const TOrbitInputs& inputs);

// The estimate from a run and its companion.
TStepErrorRecord StepErrorOf(const TRunRecord& run, const TRunRecord& companion);

// The self-check from a run, its companion and the run at dt/4: the ratios
// over the pairs of the run with its companion and of the companion with the
// run at dt/4, raw and, where all three have one, smoothed.
TStepErrorCheck StepErrorCheckOf(const TRunRecord& run, const TRunRecord& companion, const TRunRecord& check);

// The reference `reference` beside `run`: its points, its smoothed curve
// when the run has one, and the run's deviation from it.
TReferenceRecord ReferenceBeside(const TRunRecord& run, const TReferenceResult& reference);

// What `run` carries beside it, from its companion (when the estimate was
// asked for), its reference (given only beside a run that reached its end)
// and, with the companion, the self-check's run at dt/4.
TRunAccuracy AccuracyBeside(const TRunRecord& run, const TRunRecord* companion, const TReferenceResult* reference,
                            double referenceSeconds, const TRunRecord* check = nullptr);

// RecordRun of `inputs` with, as `wanted` says, the estimate (its companion,
// and the self-check's run, go on beside it as TSidePart: on a pool's idle
// workers, else on threads of their own) and the reference (only beside a
// run that reached its end: a refused or failed run has nothing whole to
// compare, and its status says why). `progress` may stop every run; with
// the estimate it may be called from several threads at once.
TRunRecord RecordRunWithAccuracy(const TOrbitInputs& inputs, const TAccuracyWanted& wanted,
                                 const TRunProgress& progress = {});
