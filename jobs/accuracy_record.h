#pragma once

// What a run carries beside its own points when asked: the step-halving
// estimate of its error and the physical reference.

#include "jobs/run_record.h"
#include "physics/reference.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The estimate's check of itself: a third run at dt/4, and how the
// difference between runs shrinks as the step halves. In the first-order
// regime max|y(dt) - y(dt/2)| / max|y(dt/2) - y(dt/4)| is about 2.
struct TStepErrorCheck {
    TRunOutcome Outcome = TRunOutcome::Finished; // of the run at dt/4
    std::string Message;
    std::optional<double> Ratio;         // over the raw points; none without a pair or a difference
    std::optional<double> SmoothedRatio; // when all three runs give a smoothed curve
    double Seconds = 0.0;
};

// The estimate per paired point: err = 2 (y(dt) - y(dt/2)), and on
// apsides (grid - located) + 2 (located(dt) - located(dt/2)).
struct TStepErrorRecord {
    TRunOutcome CompanionOutcome = TRunOutcome::Finished; // of the run at dt/2
    std::string CompanionMessage;
    std::vector<TChartPoint> Raw;                     // at the run's point times
    std::optional<std::vector<TChartPoint>> Smoothed; // when both runs give a smoothed curve
    std::size_t Unpaired = 0;                         // raw and smoothed points without an estimate
    double CompanionSeconds = 0.0;
    // Points where the estimate means nothing (an artefact of the pairing),
    // left out of the robust figures: empty when none is marked, else a flag
    // per point of Raw and of Smoothed.
    std::vector<bool> RawMarked, SmoothedMarked;
    std::optional<TStepErrorCheck> Check; // when the self-check was asked for
    // On located apsides, 2 H(dt/2) - H(dt): the scheme's limit as dt -> 0,
    // at the extrapolated times; empty in the radius mode.
    std::vector<TChartPoint> Extrapolated;
    std::optional<std::vector<TChartPoint>> SmoothedExtrapolated; // when both runs give a smoothed curve
};

// The reference beside a run: its own points and the run's deviation from it.
struct TReferenceRecord {
    TReferenceOutcome Outcome = TReferenceOutcome::Finished;
    std::string Message;
    std::vector<TChartPoint> Points;
    std::optional<std::vector<TChartPoint>> Smoothed; // when the run has a smoothed curve too
    std::vector<TChartPoint> Deviation;               // run - reference over paired points
    std::optional<std::vector<TChartPoint>> SmoothedDeviation;
    std::size_t Unpaired = 0; // raw and smoothed run points without a reference point
    double Seconds = 0.0;
    // Points where the reference's apsides mean nothing, left out of the
    // robust figures: empty when none is marked, else a flag per point of
    // Deviation and of SmoothedDeviation.
    std::vector<bool> DeviationMarked, SmoothedDeviationMarked;
    // The reference's mean osculating semi-major axis minus a, m, and the
    // least-squares slope of its osculating axis, m/day: when it finished.
    std::optional<double> MeanAxisOffset;
    std::optional<double> AxisSlope;
};

// What to add to a run.
struct TAccuracyWanted {
    bool StepError = false;
    bool Reference = false;
    bool ErrorCheck = false; // with StepError: the run at dt/4 too
};

// Held by a TRunRecord's Accuracy.
struct TRunAccuracy {
    std::optional<TStepErrorRecord> StepError;
    std::optional<TReferenceRecord> Reference; // only beside a run that reached its end
};
