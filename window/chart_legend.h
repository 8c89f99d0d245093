#pragma once

// The chart's legend, beside the plotting area rather than over it: a
// heading with what every listed curve shares, then one entry per curve
// naming only what sets it apart. While it shows, the plotting area makes
// room for it and the chart keeps its size; while nothing but the live
// curves is drawn it is gone and the chart looks as it does without one.

#include "orbit/types.h"
#include "window/picture_layout.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include <qcustomplot.h>

// What a listed graph draws: a curve, the band of its step's error or its reference.
enum class TLegendKind { Curve, ErrorBand, Reference };

// A curve the legend lists: its graph, the run it shows and how.
struct TLegendCurve {
    QCPGraph* Graph = nullptr;
    TOrbitInputs Inputs;
    bool Smoothed = false; // the smoothed semi-axis rather than the run's raw points
    bool Live = false;     // one of the two curves of the last Calculate, or their band or reference
    TLegendKind Kind = TLegendKind::Curve;
    bool WithError = false;     // a kept curve drawn with its band
    bool WithReference = false; // a kept curve drawn with its reference
    // The graphs of a kept curve's band (its lower edge) and reference,
    // which its legend entry stands for.
    QCPGraph* BandGraph = nullptr;
    QCPGraph* ReferenceGraph = nullptr;
    bool Doubted = false; // a band the estimate's self-check doubts
};

// The legend's words for `curves`, in their order.
struct TLegendText {
    QString Heading;     // lines of the properties every curve shares
    QStringList Entries; // one per curve: the properties where curves differ
};

// Mode; e, dt, φ0 and ΔV to 6 significant digits, or as many more as it
// takes to tell the curves apart (up to 17), with `decimalSeparator`; drift; "сглажено"; what a band or reference is
// ("погрешность шага", "эталон (физика)"), a doubted band with
// "(оценка ненадёжна)"; and, after the curve's own
// name, what a kept curve was kept with ("с погрешностью и эталоном",
// "с погрешностью", "с эталоном"). A property every curve has alike
// goes to the heading, the others to each entry. A live curve's entry
// starts with "расчёт"; a kept one alike in everything to another is named
// by its number among the kept curves, "кривая 2".
TLegendText LegendText(const std::vector<TLegendCurve>& curves, const QString& decimalSeparator);

// What a band or a reference is, in a sentence or two, for the tooltip of
// its legend entry; empty for a curve.
QString LegendKindTip(TLegendKind kind);

// The heading and legend together: over the plot, and in print, on an
// opaque white box, framed in print.
class TLegendBox : public QCPLayoutGrid {
public:
    bool Backing = false;
    QPen Frame = QPen(Qt::NoPen);

    // Where the box lies: around the heading and the legend, not what is
    // left beside or below them.
    QRect BoxRect() const;

protected:
    void draw(QCPPainter* painter) override;
};

// The legend of `chart`, which it lives on as a child.
class TChartLegend : public QObject {
    Q_OBJECT

public:
    // The least share of the chart's width Fit leaves the plotting area beside the legend.
    static constexpr double FitShare = 0.6;

    TChartLegend(QCustomPlot* chart, const QString& decimalSeparator);

    // Lists `curves` when any of them is not live, where Place says;
    // otherwise takes the legend away. A hidden curve's entry is grey. The
    // caller repaints.
    void Show(const std::vector<TLegendCurve>& curves);

    // Where the legend goes while it lists curves; Fit at first. The caller repaints.
    void SetPlace(TLegendPlace place);
    TLegendPlace Place() const { return place_; }

    // Lays the legend out for a chart `width` pixels wide, as Place says;
    // the chart's own width when 0. What Fit chose: Right or Below.
    TLegendPlace Arrange(int width = 0);

    // Where the legend lies now: Right, Below, a corner, or None while away.
    TLegendPlace Placed() const { return placed_; }

    // The legend's fonts at `scale` times their own size.
    void ScaleFonts(double scale);

    // The legend for print: on a white box with a thin frame, clear of the
    // picture's edges; or as on the screen. The caller repaints.
    void SetPrintLook(bool print);

    // The entry's text of `plottable`; for a kept curve's band or
    // reference, its curve's entry and what it is; empty when none lists it.
    QString EntryText(const QCPAbstractPlottable* plottable) const;

    // The tooltip of the entry under `pos` (chart coordinates): what a band
    // or a reference is; empty elsewhere.
    QString TipAt(const QPoint& pos) const;

    // The heading's text; empty while the legend is away.
    QString Heading() const;

    // The legend and its heading, where they are laid out.
    QRect OuterRect() const;

    // The box behind them, where it is drawn.
    QRect BoxRect() const;

    // Greys or blackens the entry of `graph` as it is hidden or shown.
    void MarkShown(QCPGraph* graph);

private:
    void PlaceAt(TLegendPlace place, int width);

    QCustomPlot* chart_;
    TLegendPlace place_ = TLegendPlace::Fit;
    TLegendPlace placed_ = TLegendPlace::None;
    bool listed_ = false;
    QString headingText_;
    QFont entryFont_;
    QFont headingFont_;
    QString decimalSeparator_;
    bool print_ = false;
    std::vector<std::pair<const QCPAbstractPlottable*, QString>> companions_; // of kept curves, with their texts
    QPointer<TLegendBox> side_; // the heading over the legend
    QCPTextElement* heading_;
    QMargins headingMargins_; // its own, on the screen beside the plot
    std::array<QCPLayoutElement*, 3> besideBoxes_; // right of the heading, the legend and what is below
};
