#pragma once

// The curves the chart shows as one CSV file.

#include "orbit/types.h"
#include "text/curve_csv.h"
#include "text/data_package.h"
#include "window/chart.h"

#include <vector>

class QWidget;
class TKeptCurves;
class TSaveDialog;

// The curves `live` and `kept` show, in the order of the file: "run"
// (Series1) and "smoothed" (Series2), both of the run `liveInputs`, then
// "kept1"... in legend order. A curve hidden from the legend is left out;
// the others keep the number of their place in the legend.
std::vector<TCurve> ShownCurves(const TChartGraphs& live, const TOrbitInputs& liveInputs, const TKeptCurves& kept);

// The names and inputs of the ShownCurves that have points, for a file's notes.
std::vector<TCurveSource> ShownCurveSources(const TChartGraphs& live, const TOrbitInputs& liveInputs,
                                            const TKeptCurves& kept);

// Asks through `dialog` where to save ShownCurves as CSV and writes the file
// completely or not at all, its package descriptor beside it (see
// DataPackagePath); nothing when the user cancels. A failure throws
// TFileWriteError and leaves `dialog` as it was.
void SaveShownCurvesAs(const TChartGraphs& live, const TOrbitInputs& liveInputs, const TKeptCurves& kept,
                       TSaveDialog& dialog, QWidget* parent);
