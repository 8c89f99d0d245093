/*
 * Spreads the chart's curves over the left and right value axes by the family of their modes. The
 * right axis is first given the left one's look and hidden. Each placement then decides the sides
 * anew from the curve list, and from that the titles, the right axis's visibility and the axes a
 * drag or the wheel moves.
 */
#include "window/axis_families.h"

#include "window/kept_curves.h"

#include <QStringList>

TValueFamily FamilyOf(TPlotMode mode)
{
    return mode == pmHalfSumOfApsides ? TValueFamily::HalfSum : TValueFamily::Departure;
}

void SetUpSecondValueAxis(QCustomPlot* chart)
{
    // The look is copied once, so the left axis must have its fonts and ticker before this; the
    // ticker object itself is shared.
    QCPAxis* left = chart->yAxis;
    QCPAxis* right = chart->yAxis2;
    right->setTicker(left->ticker());
    right->setLabelFont(left->labelFont());
    right->setLabelColor(left->labelColor());
    right->setTickLabelFont(left->tickLabelFont());
    right->setVisible(false);
}

namespace {

// "полусумма, м" or "полуось минус апсиды, полуось минус полусумма, м".
QString FamilyTitle(const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves, TValueFamily family)
{
    QStringList modes;
    // Each mode is named once, in list order.
    for (const auto& [graph, mode] : curves)
        if (FamilyOf(mode) == family && !modes.contains(ModeShortName(mode)))
            modes << ModeShortName(mode);
    return modes.join(QStringLiteral(", ")) + QStringLiteral(", м");
}

} // namespace

void PlaceOnValueAxes(QCustomPlot* chart, const std::vector<std::pair<QCPGraph*, TPlotMode>>& curves)
{
    QCPAxis* left = chart->yAxis;
    QCPAxis* right = chart->yAxis2;
    // An empty list counts as unmixed, so the right axis is hidden.
    const TValueFamily first = curves.empty() ? TValueFamily::HalfSum : FamilyOf(curves.front().second);
    bool mixed = false;
    for (const auto& [graph, mode] : curves) {
        const bool onLeft = FamilyOf(mode) == first;
        mixed = mixed || !onLeft;
        graph->setValueAxis(onLeft ? left : right);
    }

    // Read before visibility changes, so that only a newly shown right axis is rescaled, by its
    // visible graphs, which the loop has already attached.
    const bool rightWasShown = right->visible();
    right->setVisible(mixed);
    QList<QCPAxis*> valueAxes{left};
    if (mixed) {
        left->setLabel(FamilyTitle(curves, first));
        right->setLabel(FamilyTitle(curves, first == TValueFamily::HalfSum ? TValueFamily::Departure
                                                                            : TValueFamily::HalfSum));
        valueAxes << right;
        if (!rightWasShown)
            right->rescale(true);
    } else {
        left->setLabel(QStringLiteral("метры"));
    }
    // The wheel and a drag move both value axes together.
    chart->axisRect()->setRangeDragAxes({chart->xAxis}, valueAxes);
    chart->axisRect()->setRangeZoomAxes({chart->xAxis}, valueAxes);
}
