#include "window/accuracy_layers.h"

#include "window/chart.h"

QPen ReferencePen() { return QPen(QColor(190, 95, 0), 2, Qt::DashDotLine); }

QBrush BandBrush(const QColor& curve)
{
    QColor light = curve;
    light.setAlpha(80);
    return QBrush(light);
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
    band.Lower = new QCPGraph(chart->xAxis, chart->yAxis);
    band.Upper = new QCPGraph(chart->xAxis, chart->yAxis);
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
}

void TAccuracyLayers::Show(const TErrorBand& band, const QColor& curve, const std::vector<TChartPoint>& reference)
{
    SetBand(band_, band);
    band_.Lower->setBrush(BandBrush(curve));
    reference_->data()->set(GraphData(reference), true);
}

void TAccuracyLayers::Clear() { Show(TErrorBand{}, Qt::red, {}); }
