/*
 * Multiplies a chart's fonts and curve widths by given factors, computing from remembered unscaled
 * values so that repeated scaling does not compound. Axis fonts are recorded at construction and
 * Set derives the scaled ones from them. Curve widths are learned as graphs appear, since
 * ScaleLines runs both from Set and before a replot.
 */
#include "window/chart_scale.h"

#include "window/chart_legend.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

QFont ScaledFont(QFont font, double scale)
{
    // A QFont sized in points reports a pixel size of -1, so this keeps the unit in use. Rounding
    // could reach 0 pixels, which Qt refuses, hence the floor of 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

TChartScale& TChartScale::Of(QCustomPlot* chart)
{
    if (auto* scale = chart->findChild<TChartScale*>(QString(), Qt::FindDirectChildrenOnly))
        return *scale;
    return *new TChartScale(chart);
}

TChartScale::TChartScale(QCustomPlot* chart) : QObject(chart), chart_(chart)
{
    setObjectName(QStringLiteral("ChartScale"));
    // The fonts found now count as scale 1, so they must still be unscaled at the first call of
    // Of.
    for (QCPAxis* axis : chart_->axisRect()->axes())
        axisFonts_.push_back({axis, axis->labelFont(), axis->tickLabelFont()});
    connect(chart_, &QCustomPlot::beforeReplot, this, &TChartScale::ScaleLines);
}

void TChartScale::Set(double fonts, double lines)
{
    fonts_ = fonts;
    lines_ = lines;
    for (const TAxisFonts& own : axisFonts_) {
        own.Axis->setLabelFont(ScaledFont(own.Label, fonts_));
        own.Axis->setTickLabelFont(ScaledFont(own.Ticks, fonts_));
    }
    if (auto* legend = chart_->findChild<TChartLegend*>())
        legend->ScaleFonts(fonts_);
    ScaleLines();
}

void TChartScale::ScaleLines()
{
    lineWidths_.erase(std::remove_if(lineWidths_.begin(), lineWidths_.end(),
                                     [](const TLineWidth& entry) { return entry.Graph.isNull(); }),
                      lineWidths_.end());
    for (int g = 0; g < chart_->graphCount(); ++g) {
        QCPGraph* graph = chart_->graph(g);
        auto known = std::find_if(lineWidths_.begin(), lineWidths_.end(),
                                  [graph](const TLineWidth& entry) { return entry.Graph == graph; });
        QPen pen = graph->pen();
        if (known == lineWidths_.end()) {
            lineWidths_.push_back({graph, pen.widthF(), pen.widthF()});
            known = std::prev(lineWidths_.end());
        } else if (pen.widthF() != known->Applied) {
            // A pen given since the last pass is the curve's own.
            known->Own = pen.widthF();
        }
        // With lines_ at 1.5 a pen of 2 is applied as 3; the next pass finds 3, equal to Applied,
        // and leaves Own at 2.
        known->Applied = known->Own * lines_;
        if (pen.widthF() != known->Applied) {
            pen.setWidthF(known->Applied);
            graph->setPen(pen);
        }
    }
}
