#pragma once

// The curves the chart shows as one CSV file.

#include "jobs/study_output.h"
#include "orbit/types.h"
#include "text/curve_csv.h"
#include "text/data_package.h"

#include <string>
#include <vector>

class QString;
class QWidget;
class TKeptCurves;
class TSaveDialog;

// The curves the chart shows, from the data it shows them from, in the
// order of the file: "run" (`raw`, Series1's points) and "smoothed"
// (`smoothed`, Series2's), both of the run `liveInputs`, then "kept1"... in
// legend order. A curve hidden from the legend is left out; the others keep
// the number of their place in the legend. `liveAccuracy` follows the live
// curves, and each kept curve's estimate and reference, "kept1_error" and
// "kept1_reference", follow it.
std::vector<TCurve> ShownCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                const TOrbitInputs& liveInputs, const TKeptCurves& kept,
                                const std::vector<TCurve>& liveAccuracy = {});

// Of `study`'s curves, the estimate and the reference beside the curve
// shown: "error" and "reference" beside the run's points, or
// "smoothed_error" and "reference_smoothed" after a smoothing; and "run"
// and "smoothed" for their marks only, which ShownCurves puts on the live
// curves.
std::vector<TCurve> ShownAccuracyCurves(const TStudyRecord& study, bool smoothedShown);

// Writes the package descriptor of the CSV text `csv`, whose rows come
// from `sources`, beside `path`, then the CSV itself, each complete or not
// at all; when the CSV fails the descriptor goes too. Throws TFileWriteError.
void WriteCsvWithDescriptor(const QString& path, const std::string& csv, const std::vector<TCurveSource>& sources);

// The names and inputs of the ShownCurves that have points, for a file's notes.
std::vector<TCurveSource> ShownCurveSources(const std::vector<TChartPoint>& raw,
                                            const std::vector<TChartPoint>& smoothed, const TOrbitInputs& liveInputs,
                                            const TKeptCurves& kept);

// Asks through `dialog` where to save ShownCurves as CSV and writes the file
// completely or not at all, its package descriptor beside it (see
// DataPackagePath); nothing when the user cancels. A failure throws
// TFileWriteError and leaves `dialog` as it was.
void SaveShownCurvesAs(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                       const TOrbitInputs& liveInputs, const TKeptCurves& kept, TSaveDialog& dialog, QWidget* parent,
                       const std::vector<TCurve>& liveAccuracy = {});
