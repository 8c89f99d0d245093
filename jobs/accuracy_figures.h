#pragma once

// The summary figures of a run's estimate and reference, and the note that
// says in words why a figure fell short.

#include "jobs/run_record.h"
#include "text/accuracy_summary.h"

#include <optional>
#include <string>
#include <vector>

// How much a part of the note weighs, the most serious first: the estimate
// itself in doubt, a companion run or the reference failed, a largest
// figure decided by a few points, points without a pair, marked points.
enum class TNoteWeight { Unreliable, Failed, Outliers, Unpaired, Marked };

struct TNotePart {
    TNoteWeight Weight;
    std::string Text;
};

// The parts' texts, the most serious first, parts of one weight in the
// order given.
std::vector<std::string> SeriousFirst(std::vector<TNotePart> parts);

// The figures of `record.Accuracy` (none without it); the smoothed ones
// only when `smoothed`. The note's numbers take `decimalSeparator`.
TAccuracySummary AccuracyFigures(const TRunRecord& record, bool smoothed, const std::string& decimalSeparator = ",");

// Whether the estimate's self-check doubts the raw estimate (the smoothed
// one when `smoothed`): its ratio lies outside the first-order regime.
bool SelfCheckDoubts(const TAccuracySummary& summary, bool smoothed);

// The points of `points` that decide its largest magnitude, when it is over
// ten times the 95th percentile `p95`: those above that; none otherwise.
std::vector<TChartPoint> DecidingPoints(const std::vector<TChartPoint>& points, const std::optional<double>& largest,
                                        const std::optional<double>& p95);
