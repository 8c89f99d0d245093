#pragma once

// The chart of the window: its look, the two line series bound to the
// core's TPointSeries, and its picture for the clipboard.

#include "orbit/point_series.h"
#include "window/number_separators.h"

#include <QString>
#include <QVector>

#include <vector>

#include <qcustomplot.h>

class QColor;
class QImage;

// Value labels in the form "#,##0.###": groups of three, at most three
// decimals (or `decimals`), no trailing zeros; a value that rounds to zero
// is "0". The group and decimal separators are those of `separators`.
QString ChartNumberText(double value, const TNumberSeparators& separators = {}, int decimals = 3);

// The shortest tick step of the chart's axes: the last decimal the labels
// print.
constexpr double kSmallestTickStep = 0.001;

// A ticker whose every label goes through ChartNumberText. Its step never
// falls below kSmallestTickStep, so that no two labels read the same however
// far the axis is zoomed in.
QSharedPointer<QCPAxisTicker> MakeChartNumberTicker(const TNumberSeparators& separators = {});

// `points`, in their order, as a graph's data.
QVector<QCPGraphData> GraphData(const std::vector<TChartPoint>& points);

// A line series of the chart as the core sees it. The points live here, and
// every change is handed on to the graph, which only draws them: what the
// series holds is what is drawn, and nothing reads the graph back.
class TChartSeries : public TPointSeries {
public:
    explicit TChartSeries(QCPGraph* graph);

    int Count() const override;
    void Clear() override;
    void Append(double x, double y) override;
    double X(int index) const override;
    double Y(int index) const override;

    // Replaces every point with `points`, which are in X order, in one hand-over.
    void Set(const std::vector<TChartPoint>& points);

    const std::vector<TChartPoint>& Points() const { return points_.Points(); }
    QCPGraph* Graph() const { return graph_; }

private:
    TMemorySeries points_;
    QCPGraph* graph_;
};

// A new graph on `chart`'s axes with the chart's line: `colour`, 2 px wide,
// drawn quickly also when it zigzags across the whole plot.
QCPGraph* AddChartLine(QCustomPlot* chart, const QColor& colour);

// The two graphs SetUpChart creates: raw results and the smoothed curve.
struct TChartGraphs {
    QCPGraph* Series1;
    QCPGraph* Series2;
};

// The panel's light green-to-yellow gradient, from top to bottom.
QBrush ChartPanelBrush();

// Gives `chart` the window's look: its panel, axes and grid; the axis
// labels use `separators`.
void SetUpChartPanel(QCustomPlot* chart, const TNumberSeparators& separators = {});

// Marks every point of `graph` with a small square of `colour`.
void ShowPointMarkers(QCPGraph* graph, const QColor& colour);

// Keeps every axis of `chart` at least two smallest tick steps wide, so
// that it always shows two labels that read differently: a narrower range
// is widened about its middle, so that a zoom stops at that width.
void KeepAxesLabelled(QCustomPlot* chart);

// SetUpChartPanel, KeepAxesLabelled, the axis titles and the two series.
TChartGraphs SetUpChart(QCustomPlot* chart, const TNumberSeparators& separators = {});

// Scales both axes to the points of every shown graph and repaints once.
void ShowAllPoints(QCustomPlot* chart);

// The chart as displayed, at its own size times `scale`, without transparency.
QImage ChartPicture(QCustomPlot* chart, double scale = 1.0);
