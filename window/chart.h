#pragma once

// The chart of the window: its look, the two line series bound to the
// core's TPointSeries, and its picture for the clipboard.

#include "orbit/point_series.h"

#include <QString>

#include <qcustomplot.h>

class QColor;
class QImage;

// The separators the chart writes its numbers with; by default those of
// the C locale.
struct TNumberSeparators {
    QString Decimal = QStringLiteral(".");
    QString Group = QStringLiteral(",");
};

// Value labels in the form "#,##0.###": groups of three, at most three
// decimals (or `decimals`), no trailing zeros; a value that rounds to zero
// is "0". The group and decimal separators are those of `separators`.
QString ChartNumberText(double value, const TNumberSeparators& separators = {}, int decimals = 3);

// Every axis label of the chart goes through ChartNumberText. The tick step
// never falls below the last decimal the labels print, so that no two
// labels read the same however far the axis is zoomed in.
class TChartNumberTicker : public QCPAxisTicker {
public:
    static constexpr double SmallestStep = 0.001;

    explicit TChartNumberTicker(const TNumberSeparators& separators = {});

    const TNumberSeparators& Separators() const { return separators_; }

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;

private:
    TNumberSeparators separators_;
};

// A line series of the chart as the core sees it. The points live in the
// graph's own container, so whatever the series holds is what is drawn.
class TChartSeries : public TPointSeries {
public:
    explicit TChartSeries(QCPGraph* graph);

    int Count() const override;
    void Clear() override;
    void Append(double x, double y) override;
    double X(int index) const override;
    double Y(int index) const override;

    QCPGraph* Graph() const { return graph_; }

private:
    const QCPGraphData& At(int index) const;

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

// Gives `chart` its panel, axes, grid and the two series; the axis labels
// use `separators`.
TChartGraphs SetUpChart(QCustomPlot* chart, const TNumberSeparators& separators = {});

// Scales both axes to the points of every shown graph and repaints once.
void ShowAllPoints(QCustomPlot* chart);

// The chart as displayed, at its own size times `scale`, without transparency.
QImage ChartPicture(QCustomPlot* chart, double scale = 1.0);
