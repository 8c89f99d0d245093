#pragma once

// What a series of runs leaves behind, run by run in sweep order, and its
// two files: the summary table and every run's curves, in the columns the
// command-line program writes.

#include "jobs/run_record.h"
#include "text/curve_csv.h"
#include "text/run_summary.h"

#include <optional>
#include <string>
#include <vector>

// One run of a series that reached its end, faulted or was refused.
struct TSeriesResult {
    TRunRecord Record;
    std::optional<std::vector<TChartPoint>> Smoothed; // its semi-axis evolution, when it has one
    TRunSummary Summary;                              // of the points, and of Smoothed if any
};

// The runs of a series by sweep index; a run not (yet) finished has none.
using TSeriesResults = std::vector<std::optional<TSeriesResult>>;

// The result of `record`: with its smoothed curve when `withSmoothed` and
// the run allows one, and the summary over both.
TSeriesResult SeriesResult(TRunRecord&& record, bool withSmoothed);

// The summary CSV of every result present, in sweep order, each numbered by
// its sweep index from 1, with the smoothed columns when `withSmoothed`.
std::string SeriesSummaryCsv(const TSeriesResults& results, bool withSmoothed);

// The curves of every result present, in sweep order: "run<n>" with the
// raw points, then "smoothed<n>" where there is a smoothed curve, n being
// the sweep index from 1.
std::vector<TCurve> SeriesCurves(const TSeriesResults& results);
