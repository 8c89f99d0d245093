#include "window/kept_curves.h"

#include "text/point_text.h"

#include <QMouseEvent>
#include <QPen>

#include <algorithm>
#include <string>
#include <utility>

namespace {

const QColor kHiddenEntryText(128, 128, 128);

QString ModeShortName(TPlotMode mode)
{
    switch (mode) {
    case pmAxisMinusHalfSum:
        return QStringLiteral("полуось минус полусумма");
    case pmAxisMinusRadius:
        return QStringLiteral("полуось минус апсиды");
    case pmHalfSumOfApsides:
        break;
    }
    return QStringLiteral("полусумма");
}

} // namespace

const std::array<QColor, 8>& KeptCurveColours()
{
    // Solid: blue (Okabe-Ito), black, purple (Tol), violet (IBM); dashed,
    // each after the solid colour nearest to it: cyan, grey, magenta, indigo (Tol).
    static const std::array<QColor, 8> colours{
        QColor(0, 114, 178), QColor(0, 0, 0),       QColor(170, 68, 153), QColor(120, 94, 240),
        QColor(0, 150, 200), QColor(110, 110, 110), QColor(187, 0, 187),  QColor(51, 34, 136),
    };
    return colours;
}

QPen KeptCurvePen(int slot)
{
    return QPen(KeptCurveColours()[slot], 1, slot < 4 ? Qt::SolidLine : Qt::DashLine);
}

QString KeptCurveName(const TOrbitInputs& inputs, bool smoothed, const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    const auto number = [&separator](double value) {
        return QString::fromStdString(ShortestNumberText(value, separator));
    };
    QString name = QStringLiteral("%1; e=%2 dt=%3 φ0=%4 ΔV=%5; снос %6")
                       .arg(ModeShortName(inputs.Mode), number(inputs.Eccentricity), number(inputs.Step),
                            number(inputs.StartAngle), number(inputs.VelocityIncrement),
                            inputs.DriftOn ? QStringLiteral("вкл.") : QStringLiteral("выкл."));
    if (smoothed)
        name += QStringLiteral("; сглажено");
    return name;
}

TKeptCurves::TKeptCurves(QCustomPlot* chart, const QString& decimalSeparator)
    : QObject(chart), chart_(chart), decimalSeparator_(decimalSeparator)
{
    setObjectName(QStringLiteral("KeptCurves"));
    chart_->setAutoAddPlottableToLegend(false);
    chart_->legend->clearItems();
    chart_->legend->setVisible(false);
    chart_->legend->setFont(chart_->font());
    chart_->legend->setBrush(QColor(255, 255, 255, 200));
    chart_->addLayer(QStringLiteral("kept"), chart_->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    layer_ = chart_->layer(QStringLiteral("kept"));
    connect(chart_, &QCustomPlot::legendClick, this, &TKeptCurves::LegendClick);
}

QString TKeptCurves::Keep(const TOrbitInputs& inputs, bool smoothed, const std::vector<TChartPoint>& points)
{
    QString notice;
    if (int(curves_.size()) == Capacity) {
        const TKeptCurve& oldest = curves_.front();
        notice = QStringLiteral("Сравнивать можно не больше %1 кривых: убрана самая старая, «%2»")
                     .arg(Capacity)
                     .arg(oldest.Graph->name());
        chart_->removeGraph(oldest.Graph);
        curves_.erase(curves_.begin());
    }

    TKeptCurve curve;
    curve.Inputs = inputs;
    curve.Smoothed = smoothed;
    curve.Points = points;
    curve.Slot = FreeSlot();
    curve.Graph = AddChartLine(chart_, KeptCurveColours()[curve.Slot]);
    curve.Graph->setLayer(layer_);
    curve.Graph->setName(KeptCurveName(inputs, smoothed, decimalSeparator_));
    curve.Graph->setPen(KeptCurvePen(curve.Slot));
    curve.Graph->data()->set(GraphData(points), true);
    curve.Graph->addToLegend();
    curves_.push_back(std::move(curve));
    chart_->legend->setVisible(true);
    return notice;
}

QStringList TKeptCurves::KeepShown(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                   const TOrbitInputs& inputs)
{
    QStringList notices;
    for (const auto& [points, isSmoothed] : {std::pair(&raw, false), std::pair(&smoothed, true)}) {
        if (points->empty())
            continue;
        const QString notice = Keep(inputs, isSmoothed, *points);
        if (!notice.isEmpty())
            notices << notice;
    }
    return notices;
}

void TKeptCurves::RemoveAll()
{
    for (const TKeptCurve& curve : curves_)
        chart_->removeGraph(curve.Graph);
    curves_.clear();
    chart_->legend->setVisible(false);
}

void TKeptCurves::ToggleShown(int index)
{
    TKeptCurve& curve = curves_.at(index);
    curve.Shown = !curve.Shown;
    QCPGraph* graph = curve.Graph;
    graph->setVisible(curve.Shown);
    if (QCPPlottableLegendItem* entry = chart_->legend->itemWithPlottable(graph))
        entry->setTextColor(graph->visible() ? chart_->legend->textColor() : kHiddenEntryText);
    chart_->replot();
}

void TKeptCurves::LegendClick(QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent* event)
{
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
    if (!entry || event->button() != Qt::LeftButton)
        return;
    const auto clicked = std::find_if(curves_.begin(), curves_.end(), [entry](const TKeptCurve& curve) {
        return curve.Graph == entry->plottable();
    });
    if (clicked != curves_.end())
        ToggleShown(int(clicked - curves_.begin()));
}

// The lowest place no kept curve holds: a new curve never shares a colour.
int TKeptCurves::FreeSlot() const
{
    int slot = 0;
    while (std::any_of(curves_.begin(), curves_.end(), [slot](const TKeptCurve& curve) { return curve.Slot == slot; }))
        ++slot;
    return slot;
}
