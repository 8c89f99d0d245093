#pragma once

// The curves the chart shows as one CSV file.

#include "orbit/types.h"
#include "text/curve_csv.h"
#include "text/data_package.h"

#include <vector>

class QWidget;
class TKeptCurves;
class TSaveDialog;

// The curves the chart shows, from the data it shows them from, in the
// order of the file: "run" (`raw`, Series1's points) and "smoothed"
// (`smoothed`, Series2's), both of the run `liveInputs`, then "kept1"... in
// legend order. A curve hidden from the legend is left out; the others keep
// the number of their place in the legend.
std::vector<TCurve> ShownCurves(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                const TOrbitInputs& liveInputs, const TKeptCurves& kept);

// The names and inputs of the ShownCurves that have points, for a file's notes.
std::vector<TCurveSource> ShownCurveSources(const std::vector<TChartPoint>& raw,
                                            const std::vector<TChartPoint>& smoothed, const TOrbitInputs& liveInputs,
                                            const TKeptCurves& kept);

// Asks through `dialog` where to save ShownCurves as CSV and writes the file
// completely or not at all, its package descriptor beside it (see
// DataPackagePath); nothing when the user cancels. A failure throws
// TFileWriteError and leaves `dialog` as it was.
void SaveShownCurvesAs(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                       const TOrbitInputs& liveInputs, const TKeptCurves& kept, TSaveDialog& dialog, QWidget* parent);
