#pragma once

// Curves kept on the chart for comparison: copies of earlier results, each
// in its own colour and named in the chart's legend by the run it came from.
// They are plain graphs of the chart, apart from the two live series: no
// command that works on the live series reads or clears them.

#include "jobs/study_output.h"
#include "orbit/types.h"
#include "window/accuracy_layers.h"
#include "window/chart.h"
#include "window/chart_legend.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include <qcustomplot.h>

// One kept curve: the run it came from, its points and its graph on the
// chart, which only draws them.
struct TKeptCurve {
    TOrbitInputs Inputs;
    bool Smoothed = false; // the smoothed semi-axis rather than the run's raw points
    std::vector<TChartPoint> Points;
    bool Shown = true; // not hidden from the legend
    QCPGraph* Graph = nullptr;
    int Slot = 0; // its place in KeptCurveColours
    // The estimate and the reference kept with it, when they were shown, and their graphs.
    std::optional<std::vector<TChartPoint>> Error;
    std::optional<std::vector<TChartPoint>> Reference;
    TBandGraphs Band;
    QCPGraph* ReferenceGraph = nullptr;
};

// What is kept beside a curve: its estimate and its reference, where shown.
struct TKeptAccuracy {
    std::optional<std::vector<TChartPoint>> Error;
    std::optional<std::vector<TChartPoint>> Reference;
};

// The colours of kept curves, one per place: four that colour-blind eyes
// tell apart (black, blue, purple, grey), none near the live red and green
// or the reference's dark orange, each with a contrast of at least 2.5 to
// both ends of the light green-to-yellow panel; the last four places repeat
// them dashed.
const std::array<QColor, 8>& KeptCurveColours();

// The pen of the curve in place `slot`: 1.5 px, so thinner than the live
// series; the last four places dashed.
QPen KeptCurvePen(int slot);

// The legend's name of a curve of the run `inputs`: mode; e, dt, φ0 and ΔV
// to at most 6 significant digits with `decimalSeparator`; drift on or off; and
// "; сглажено" for the smoothed curve, as in
// "полусумма; e=0,005 dt=2 φ0=1,57 ΔV=0; снос вкл.".
QString KeptCurveName(const TOrbitInputs& inputs, bool smoothed, const QString& decimalSeparator);

// A mode's short name, as legends and axis titles give it: "полусумма".
QString ModeShortName(TPlotMode mode);

class TKeptCurves : public QObject {
    Q_OBJECT

public:
    static constexpr int Capacity = 8;

    // Lives as a child of `chart`, whose legend it keeps beside the plot:
    // shown while there are kept curves, it lists the live curves too. Names
    // use `decimalSeparator`.
    TKeptCurves(QCustomPlot* chart, const QString& decimalSeparator);

    // The live curves and the run they show, or none yet: listed while they
    // hold points.
    void SetLive(const TChartGraphs& live, const std::optional<TOrbitInputs>& inputs);

    // The live curve's band and reference as the legend lists them, each
    // while its graph holds points, on the value axis of the live curves.
    void SetLiveAccuracy(const std::vector<TLegendCurve>& curves);

    // Lists the curves that hold points in the legend and puts each on the
    // value axis of its mode's family; after any change of the curves. An
    // empty live curve is shown again, so that a new run never starts
    // hidden. The caller repaints.
    void Refresh();

    // The legend, for where it is laid out and what its heading says.
    const TChartLegend& Legend() const { return *legend_; }
    TChartLegend& Legend() { return *legend_; }

    // Keeps a copy of `points` as a new curve of the run `inputs`, after the
    // others. With Capacity curves kept already, the oldest goes first: the
    // returned notice then says which; otherwise it is empty. The caller
    // repaints.
    QString Keep(const TOrbitInputs& inputs, bool smoothed, const std::vector<TChartPoint>& points,
                 const TKeptAccuracy& accuracy = {});

    // Keeps `raw` as a raw curve and `smoothed` as a smoothed one, each of
    // the run `inputs`, an empty one none. The notices of the curves dropped
    // to make room, in order.
    QStringList KeepShown(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                          const TOrbitInputs& inputs, const TKeptAccuracy& rawAccuracy = {},
                          const TKeptAccuracy& smoothedAccuracy = {});

    // Removes every kept curve and takes the legend away. The caller repaints.
    void RemoveAll();

    // The kept curves, oldest first: the order of the legend.
    const std::vector<TKeptCurve>& Curves() const { return curves_; }

    // Hides a shown curve or shows a hidden one, greying its legend entry
    // while hidden, and repaints. A click on the entry does the same, for a
    // live curve too.
    void ToggleShown(int index);

private:
    void LegendClick(QCPLegend* legend, QCPAbstractLegendItem* item, QMouseEvent* event);
    void ToggleGraph(QCPGraph* graph);
    int FreeSlot() const;
    void RemoveGraphs(const TKeptCurve& curve);

    QCustomPlot* chart_;
    QString decimalSeparator_;
    TChartLegend* legend_;
    TChartGraphs live_{nullptr, nullptr};
    std::optional<TOrbitInputs> liveInputs_;
    std::vector<TLegendCurve> liveAccuracy_;
    QCPLayer* layer_; // under the live series, which stay on top
    std::vector<TKeptCurve> curves_;
};
