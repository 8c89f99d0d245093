/*
 * Splits the given points between two line-less graphs on one chart, and keeps a copy of the
 * points so that a position can be turned back into its reason.
 */
#include "window/stand_out_marks.h"

#include <qcustomplot.h>

namespace {

QCPGraph* AddMarkerGraph(QCustomPlot* chart, const QCPScatterStyle& style, const QString& name)
{
    // The chart owns the graph, so nothing here deletes it.
    auto* graph = new QCPGraph(chart->xAxis, chart->yAxis);
    graph->setName(name);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(style);
    graph->setSelectable(QCP::stNone);
    // Over the curves they stand on.
    graph->setLayer(QStringLiteral("main"));
    graph->removeFromLegend();
    return graph;
}

} // namespace

TStandOutMarks::TStandOutMarks(QCustomPlot* chart) : QObject(chart)
{
    setObjectName(QStringLiteral("StandOutMarks"));
    deciding_ = AddMarkerGraph(
        chart, QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(Qt::black, 1.5), QBrush(QColor(40, 40, 40)), 10),
        QStringLiteral("Deciding"));
    marked_ = AddMarkerGraph(
        chart, QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(QColor(40, 40, 40), 1.5), Qt::NoBrush, 9),
        QStringLiteral("Marked"));
}

void TStandOutMarks::Show(const std::vector<TStandOutPoint>& points)
{
    points_ = points;
    QVector<double> decidingDays, decidingMetres, markedDays, markedMetres;
    for (const TStandOutPoint& point : points) {
        (point.Deciding ? decidingDays : markedDays).push_back(point.Point.X);
        (point.Deciding ? decidingMetres : markedMetres).push_back(point.Point.Y);
    }
    // True tells the graph that the days already ascend, so `points` must come in ascending X. The
    // split keeps their order: deciding 1, marked 2, deciding 3 gives days 1, 3 and 2.
    deciding_->setData(decidingDays, decidingMetres, true);
    marked_->setData(markedDays, markedMetres, true);
}

QString TStandOutMarks::ReasonAt(double days, double metres) const
{
    // The match is exact, so pass the point's own coordinates, not rounded or pixel-derived ones.
    // Of points at one position, the first gives the reason.
    for (const TStandOutPoint& point : points_)
        if (point.Point.X == days && point.Point.Y == metres)
            return QString::fromStdString(point.Reason);
    return QString();
}
