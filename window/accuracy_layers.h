#pragma once

// What tells how true a curve is, drawn on the chart: a light band of
// +-|err| around the curve, under every curve, and the physical reference
// as a curve of its own. The graphs only draw what they are given.

#include "jobs/study_output.h"
#include "orbit/types.h"

#include <QColor>
#include <QPen>

#include <vector>

#include <qcustomplot.h>

// The reference's line: 2 px, dark orange and dash-dotted, so that it is
// told from the red and green curves and from every kept one also by its
// pattern.
QPen ReferencePen();

// The extrapolated curve's line: 2 px, dark blue and dotted.
QPen ExtrapolatedPen();

// The band's fill: `curve` made light; hatched in `curve`'s colour while
// the estimate's self-check doubts it.
QBrush BandBrush(const QColor& curve, bool doubted = false);

// A band on `chart`'s axes on `layer`: two graphs of the same point
// times, the lower filled up to the upper, without edges.
struct TBandGraphs {
    QCPGraph* Lower = nullptr;
    QCPGraph* Upper = nullptr;
};
TBandGraphs AddBand(QCustomPlot* chart, QCPLayer* layer, const QColor& curve);

// Hands `band` to `graphs`, an empty band none.
void SetBand(const TBandGraphs& graphs, const TErrorBand& band);

// The layer under the kept curves where bands are drawn, made once.
QCPLayer* BandLayer(QCustomPlot* chart);

// The live curve's band and reference.
class TAccuracyLayers {
public:
    explicit TAccuracyLayers(QCustomPlot* chart);

    // The band around the curve of colour `curve` (empty: none), the
    // reference's points and the extrapolated curve's (empty: none); the
    // band hatched when `doubted`. The caller repaints.
    void Show(const TErrorBand& band, const QColor& curve, const std::vector<TChartPoint>& reference,
              const std::vector<TChartPoint>& extrapolated = {}, bool doubted = false);

    // Removes both. The caller repaints.
    void Clear();

    const TBandGraphs& Band() const { return band_; }
    QCPGraph* Reference() const { return reference_; }
    QCPGraph* Extrapolated() const { return extrapolated_; }

private:
    QCustomPlot* chart_;
    TBandGraphs band_;
    QCPGraph* reference_;
    QCPGraph* extrapolated_;
};
