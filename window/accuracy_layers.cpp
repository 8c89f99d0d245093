#include "window/accuracy_layers.h"

#include "window/chart.h"

#include <algorithm>

namespace {

// The band's lower edge, which fills up to its upper one: a trapezoid from
// each point to the next, only where the view shows them. One polygon of
// both edges would cross itself at every swing of the curve, and filling it
// costs far more than the small pieces do.
class TBandGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void draw(QCPPainter* painter) override
    {
        if (!mChannelFillGraph)
            return;
        const QSharedPointer<QCPGraphDataContainer> lower = data();
        const QSharedPointer<QCPGraphDataContainer> upper = mChannelFillGraph->data();
        if (lower->size() < 2 || lower->size() != upper->size() || mBrush.style() == Qt::NoBrush)
            return;
        const QCPRange shown = keyAxis()->range();
        // One point beyond each end of the view, so that the pieces reach its edges.
        const int first = std::max(0, int(lower->findBegin(shown.lower) - lower->constBegin()) - 1);
        const int last = std::min(lower->size() - 1, int(lower->findEnd(shown.upper) - lower->constBegin()));
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        // Without smoothing, neighbouring pieces meet with neither a gap nor an overlap.
        painter->setAntialiasing(false);
        const auto at = [this](const QCPGraphData& point) { return coordsToPixels(point.key, point.value); };
        for (int i = first; i < last; ++i) {
            const QPointF piece[] = {at(*lower->at(i)), at(*lower->at(i + 1)), at(*upper->at(i + 1)),
                                     at(*upper->at(i))};
            painter->drawConvexPolygon(piece, 4);
        }
    }
};

} // namespace

QPen ReferencePen() { return QPen(QColor(190, 95, 0), 2, Qt::DashDotLine); }

QPen ExtrapolatedPen() { return QPen(QColor(20, 40, 160), 2, Qt::DotLine); }

QBrush BandBrush(const QColor& curve, bool doubted)
{
    QColor light = curve;
    light.setAlpha(doubted ? 170 : 80);
    return QBrush(light, doubted ? Qt::BDiagPattern : Qt::SolidPattern);
}

QCPLayer* BandLayer(QCustomPlot* chart)
{
    const QString name = QStringLiteral("bands");
    if (QCPLayer* layer = chart->layer(name))
        return layer;
    QCPLayer* kept = chart->layer(QStringLiteral("kept"));
    chart->addLayer(name, kept ? kept : chart->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    return chart->layer(name);
}

TBandGraphs AddBand(QCustomPlot* chart, QCPLayer* layer, const QColor& curve)
{
    TBandGraphs band;
    band.Upper = new QCPGraph(chart->xAxis, chart->yAxis);
    band.Lower = new TBandGraph(chart->xAxis, chart->yAxis);
    for (QCPGraph* edge : {band.Lower, band.Upper}) {
        edge->setLayer(layer);
        edge->setPen(Qt::NoPen);
        // The band follows its curve, which scales the axes by itself.
        edge->setSelectable(QCP::stNone);
    }
    band.Lower->setBrush(BandBrush(curve));
    band.Lower->setChannelFillGraph(band.Upper);
    return band;
}

void SetBand(const TBandGraphs& graphs, const TErrorBand& band)
{
    graphs.Lower->data()->set(GraphData(band.Lower), true);
    graphs.Upper->data()->set(GraphData(band.Upper), true);
}

TAccuracyLayers::TAccuracyLayers(QCustomPlot* chart) : chart_(chart)
{
    band_ = AddBand(chart_, BandLayer(chart_), Qt::red);
    reference_ = AddChartLine(chart_, ReferencePen().color());
    reference_->setPen(ReferencePen());
    reference_->setName(QStringLiteral("Reference"));
    // Under the live curves, over the kept ones.
    const QString layer = QStringLiteral("reference");
    chart_->addLayer(layer, chart_->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    reference_->setLayer(layer);
    extrapolated_ = AddChartLine(chart_, ExtrapolatedPen().color());
    extrapolated_->setPen(ExtrapolatedPen());
    extrapolated_->setName(QStringLiteral("Extrapolated"));
    extrapolated_->setLayer(layer);
}

void TAccuracyLayers::Show(const TErrorBand& band, const QColor& curve, const std::vector<TChartPoint>& reference,
                           const std::vector<TChartPoint>& extrapolated, bool doubted)
{
    SetBand(band_, band);
    band_.Lower->setBrush(BandBrush(curve, doubted));
    reference_->data()->set(GraphData(reference), true);
    extrapolated_->data()->set(GraphData(extrapolated), true);
}

void TAccuracyLayers::Clear() { Show(TErrorBand{}, Qt::red, {}); }
