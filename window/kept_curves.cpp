/*
 * Holds up to eight earlier curves on the chart beside the live ones and keeps the legend and the
 * value axes in step with both. A kept record owns copies of its points, while the graphs it
 * points to belong to the chart. A change to the set of curves ends in Refresh, which rebuilds the
 * legend's list from the live and kept curves and then assigns the axes. Hiding takes another
 * path: a legend click or ToggleShown reaches ToggleGraph, which repaints at once, whereas the
 * other changes leave repainting to the caller.
 */
#include "window/kept_curves.h"

#include "text/point_text.h"
#include "window/axis_families.h"

#include <QMouseEvent>
#include <QPen>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Compared exactly, with no tolerance: runs whose inputs differ only in rounding count as
// different, even when their legend names read alike.
bool SameInputs(const TOrbitInputs& a, const TOrbitInputs& b)
{
    return a.Eccentricity == b.Eccentricity && a.Step == b.Step && a.StartAngle == b.StartAngle &&
           a.VelocityIncrement == b.VelocityIncrement && a.DriftOn == b.DriftOn && a.Mode == b.Mode;
}

bool SamePoints(const std::vector<TChartPoint>& a, const std::vector<TChartPoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TChartPoint& p, const TChartPoint& q) { return p.X == q.X && p.Y == q.Y; });
}

bool SamePoints(const std::optional<std::vector<TChartPoint>>& a, const std::optional<std::vector<TChartPoint>>& b)
{
    // Two absent sets are equal, but an absent one differs from an empty one. The has_value
    // comparison comes first, so *b is read only when both are present.
    return a.has_value() == b.has_value() && (!a || SamePoints(*a, *b));
}

} // namespace

QString ModeShortName(TPlotMode mode)
{
    // There is no default: the half-sum mode, and a value outside the enum as well, leaves the
    // switch and gets the name after it.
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

const std::array<QColor, 8>& KeptCurveColours()
{
    // Okabe-Ito's black and blue, a purple bluer than its reddish purple
    // (which reads as red) and a grey, solid; then the same four dashed.
    // Its orange, vermillion, yellow, green and sky blue are left out: near
    // the live red and green, the reference's dark orange, or too faint on
    // the panel.
    static const std::array<QColor, 8> colours{
        QColor(0, 0, 0),       QColor(0, 114, 178), QColor(120, 40, 180), QColor(110, 110, 110),
        QColor(0, 0, 0),       QColor(0, 114, 178), QColor(120, 40, 180), QColor(110, 110, 110),
    };
    return colours;
}

QPen KeptCurvePen(int slot)
{
    // `slot` indexes the array unchecked, so it must be 0 to 7. Slot 1 gives solid blue and slot 5
    // the same blue dashed.
    return QPen(KeptCurveColours()[slot], 1.5, slot < 4 ? Qt::SolidLine : Qt::DashLine);
}

QString KeptCurveName(const TOrbitInputs& inputs, bool smoothed, const QString& decimalSeparator)
{
    const std::string separator = decimalSeparator.toStdString();
    const auto number = [&separator](double value) {
        return QString::fromStdString(InputValueText(value, separator));
    };
    // All six texts go into one arg call, which fills the places in a single pass, so an inserted
    // text is not itself searched for place markers.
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
    legend_ = new TChartLegend(chart_, decimalSeparator_);
    SetUpSecondValueAxis(chart_);
    // The layer has to exist before it can be looked up by name on the next line; graphs put on it
    // are drawn beneath those on "main".
    chart_->addLayer(QStringLiteral("kept"), chart_->layer(QStringLiteral("main")), QCustomPlot::limBelow);
    layer_ = chart_->layer(QStringLiteral("kept"));
    connect(chart_, &QCustomPlot::legendClick, this, &TKeptCurves::LegendClick);
}

QString TKeptCurves::Keep(const TOrbitInputs& inputs, bool smoothed, const std::vector<TChartPoint>& points,
                         const TKeptAccuracy& accuracy)
{
    // The same curve kept twice would only hide one copy under the other.
    for (const TKeptCurve& kept : curves_) {
        // Points and accuracy count as well as inputs, so the same run kept once without its error
        // estimate and once with it makes two curves. The test precedes the capacity check, so a
        // refused duplicate pushes nothing out.
        if (kept.Smoothed == smoothed && SameInputs(kept.Inputs, inputs) && SamePoints(kept.Points, points) &&
            SamePoints(kept.Error, accuracy.Error) && SamePoints(kept.Reference, accuracy.Reference))
            return QStringLiteral("Эта кривая уже оставлена: «%1»").arg(kept.Graph->name());
    }
    QString notice;
    if (int(curves_.size()) == Capacity) {
        // The notice takes the name from the oldest curve's graph, so it must be built before
        // RemoveGraphs deletes that graph; the record itself goes last, as `oldest` refers into
        // the vector.
        const TKeptCurve& oldest = curves_.front();
        notice = QStringLiteral("Сравнивать можно не больше %1 кривых: убрана самая старая, «%2»")
                     .arg(Capacity)
                     .arg(oldest.Graph->name());
        RemoveGraphs(oldest);
        curves_.erase(curves_.begin());
    }

    TKeptCurve curve;
    curve.Inputs = inputs;
    curve.Smoothed = smoothed;
    curve.Points = points;
    // Chosen after the oldest record is erased, so at most seven places are taken and the result
    // stays within the palette. With places 0 to 7 full and the oldest in place 0, the new curve
    // gets 0.
    curve.Slot = FreeSlot();
    curve.Graph = AddChartLine(chart_, KeptCurveColours()[curve.Slot]);
    curve.Graph->setLayer(layer_);
    curve.Graph->setName(KeptCurveName(inputs, smoothed, decimalSeparator_));
    curve.Graph->setPen(KeptCurvePen(curve.Slot));
    // `true` tells the container that the data is already sorted, so it is not sorted here: the
    // points must come in ascending X.
    curve.Graph->data()->set(GraphData(points), true);
    curve.Error = accuracy.Error;
    curve.Reference = accuracy.Reference;
    const QColor colour = KeptCurveColours()[curve.Slot];
    if (curve.Error) {
        curve.Band = AddBand(chart_, BandLayer(chart_), colour);
        SetBand(curve.Band, ErrorBand(points, *curve.Error));
    }
    if (curve.Reference) {
        curve.ReferenceGraph = AddChartLine(chart_, colour);
        curve.ReferenceGraph->setLayer(layer_);
        QPen pen = KeptCurvePen(curve.Slot);
        // The reference shares its curve's colour and width and differs by the line style of the
        // live reference's pen.
        pen.setStyle(ReferencePen().style());
        curve.ReferenceGraph->setPen(pen);
        curve.ReferenceGraph->data()->set(GraphData(*curve.Reference), true);
    }
    curves_.push_back(std::move(curve));
    Refresh();
    return notice;
}

void TKeptCurves::SetLive(const TChartGraphs& live, const std::optional<TOrbitInputs>& inputs)
{
    live_ = live;
    liveInputs_ = inputs;
    Refresh();
}

void TKeptCurves::SetLiveAccuracy(const std::vector<TLegendCurve>& curves)
{
    liveAccuracy_ = curves;
    Refresh();
}

void TKeptCurves::Refresh()
{
    std::vector<TLegendCurve> listed;
    // A live curve hidden from the legend shows again with its next points.
    for (QCPGraph* graph : {live_.Series1, live_.Series2})
        if (graph && graph->data()->isEmpty())
            graph->setVisible(true);
    // Without a live run neither the live curves nor their accuracy entries are listed, even if
    // their graphs hold points. Kept curves follow the live ones, oldest first.
    if (liveInputs_) {
        for (const auto& [graph, smoothed] : {std::pair(live_.Series1, false), std::pair(live_.Series2, true)})
            if (graph && !graph->data()->isEmpty())
                listed.push_back({graph, *liveInputs_, smoothed, true});
        for (const TLegendCurve& curve : liveAccuracy_)
            if (curve.Graph && !curve.Graph->data()->isEmpty())
                listed.push_back(curve);
    }
    for (const TKeptCurve& curve : curves_) {
        TLegendCurve entry{curve.Graph, curve.Inputs, curve.Smoothed, false};
        entry.WithError = curve.Error.has_value();
        entry.WithReference = curve.Reference.has_value();
        entry.BandGraph = curve.Band.Lower;
        entry.ReferenceGraph = curve.ReferenceGraph;
        listed.push_back(entry);
    }
    legend_->Show(listed);

    std::vector<std::pair<QCPGraph*, TPlotMode>> families;
    for (const TLegendCurve& curve : listed)
        families.emplace_back(curve.Graph, curve.Inputs.Mode);
    // Must run before the companions are aligned below, since they copy whichever axis their curve
    // has been given here.
    PlaceOnValueAxes(chart_, families);
    // A band and a reference stand on the value axis of their curve.
    const auto follow = [](QCPGraph* companion, const QCPGraph* curve) {
        if (companion && curve && companion->valueAxis() != curve->valueAxis())
            companion->setValueAxis(curve->valueAxis());
    };
    for (const TLegendCurve& curve : liveAccuracy_) {
        follow(curve.Graph, live_.Series1);
        // The legend entry of a live band carries one graph; the band's other edge is reached
        // through its channel fill and has to move along, or the two edges would be drawn on
        // different scales.
        if (curve.Kind == TLegendKind::ErrorBand)
            if (QCPGraph* upper = curve.Graph ? curve.Graph->channelFillGraph() : nullptr)
                follow(upper, live_.Series1);
    }
    for (const TKeptCurve& curve : curves_)
        for (QCPGraph* companion : {curve.Band.Lower, curve.Band.Upper, curve.ReferenceGraph})
            follow(companion, curve.Graph);
}

QStringList TKeptCurves::KeepShown(const std::vector<TChartPoint>& raw, const std::vector<TChartPoint>& smoothed,
                                   const TOrbitInputs& inputs, const TKeptAccuracy& rawAccuracy,
                                   const TKeptAccuracy& smoothedAccuracy)
{
    QStringList notices;
    // Pointers, so that neither the points nor the accuracy are copied before Keep takes its own
    // copy.
    const std::tuple<const std::vector<TChartPoint>*, bool, const TKeptAccuracy*> shown[] = {
        {&raw, false, &rawAccuracy}, {&smoothed, true, &smoothedAccuracy}};
    for (const auto& [points, isSmoothed, accuracy] : shown) {
        if (points->empty())
            continue;
        // Raw goes first, so with eight curves kept two new ones drop the two oldest and give two
        // notices; with seven kept, only the smoothed one drops a curve. A refused duplicate adds
        // its notice too.
        const QString notice = Keep(inputs, isSmoothed, *points, *accuracy);
        if (!notice.isEmpty())
            notices << notice;
    }
    return notices;
}

void TKeptCurves::RemoveAll()
{
    // The graphs go before the records, which hold the only pointers to them here. The live curves
    // and their inputs stay.
    for (const TKeptCurve& curve : curves_)
        RemoveGraphs(curve);
    curves_.clear();
    Refresh();
}

// at() throws std::out_of_range for an index that is not a kept curve's.
void TKeptCurves::ToggleShown(int index) { ToggleGraph(curves_.at(index).Graph); }

void TKeptCurves::ToggleGraph(QCPGraph* graph)
{
    // A kept curve's shown state is its own, for the files; a live curve's is its graph's.
    const auto kept = std::find_if(curves_.begin(), curves_.end(),
                                   [graph](const TKeptCurve& curve) { return curve.Graph == graph; });
    // The band and reference of a kept curve follow its state; for a live graph only that graph is
    // switched.
    if (kept != curves_.end()) {
        kept->Shown = !kept->Shown;
        for (QCPGraph* companion : {kept->Band.Lower, kept->Band.Upper, kept->ReferenceGraph})
            if (companion)
                companion->setVisible(kept->Shown);
    }
    graph->setVisible(kept != curves_.end() ? kept->Shown : !graph->visible());
    legend_->MarkShown(graph);
    chart_->replot();
}

void TKeptCurves::LegendClick(QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent* event)
{
    // A click on the legend beside its entries brings a null item, which the cast passes on as
    // null.
    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
    if (!entry || event->button() != Qt::LeftButton)
        return;
    if (auto* graph = qobject_cast<QCPGraph*>(entry->plottable()))
        ToggleGraph(graph);
}

void TKeptCurves::RemoveGraphs(const TKeptCurve& curve)
{
    // removeGraph deletes the graph, leaving the record's pointers dangling, so callers drop the
    // record before anything reads it again.
    for (QCPGraph* graph : {curve.Graph, curve.Band.Lower, curve.Band.Upper, curve.ReferenceGraph})
        if (graph)
            chart_->removeGraph(graph);
}

// The lowest place no kept curve holds: a new curve never shares a colour.
int TKeptCurves::FreeSlot() const
{
    int slot = 0;
    // Ends because each kept curve holds one place: with 0, 1 and 3 taken it stops at 2. Places
    // freed by a dropped curve are thus reused.
    while (std::any_of(curves_.begin(), curves_.end(), [slot](const TKeptCurve& curve) { return curve.Slot == slot; }))
        ++slot;
    return slot;
}
