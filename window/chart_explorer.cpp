/*
 * Turns the plot's mouse signals and its filtered tooltip and context menu events into zooming,
 * menus and point tips. A right press stores the origin, moves show the rubber band, and the
 * release looks only at whether the band is hidden to choose between the menu and a zoom, so the
 * band's visibility is the state that tells a click from a drag. Tips are worked out afresh for
 * each request from the drawn graphs, with the legend and the marks looked up as optional children
 * of the chart. Left drags and the wheel are left to QCustomPlot.
 */
#include "window/chart_explorer.h"

#include "window/stand_out_marks.h"

#include "text/point_text.h"
#include "window/chart_legend.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRectF>
#include <QRubberBand>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

TChartExplorer::TChartExplorer(QCustomPlot* chart, const TShownSeries& series, const TNumberSeparators& separators)
    : QObject(chart), chart_(chart), series_(series), separators_(separators),
      zoomBand_(new QRubberBand(QRubberBand::Rectangle, chart))
{
    setObjectName(QStringLiteral("ChartExplorer"));
    zoomBand_->setObjectName(QStringLiteral("ZoomBand"));

    // QCustomPlot's own drag and wheel zoom take the left button and the wheel.
    chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    connect(chart_, &QCustomPlot::mousePress, this, &TChartExplorer::MousePress);
    connect(chart_, &QCustomPlot::mouseMove, this, &TChartExplorer::MouseMove);
    connect(chart_, &QCustomPlot::mouseRelease, this, &TChartExplorer::MouseRelease);
    connect(chart_, &QCustomPlot::mouseDoubleClick, this, &TChartExplorer::MouseDoubleClick);
    // Tooltips and the context menu event pass through the filter.
    chart_->installEventFilter(this);
}

// Distances are measured in pixels, so the reach feels the same at any zoom. With a reach of 8, a
// point 6 px across and 5 px down (about 7.8) is named, while one 6 px both ways (about 8.5) is
// not.
QString TChartExplorer::PointTip(const QPoint& pos) const
{
    const TChartLegend* legend = chart_->findChild<TChartLegend*>();
    if (legend) {
        const QString entryTip = legend->TipAt(pos);
        if (!entryTip.isEmpty())
            return entryTip;
    }
    // Points outside the plotting area are not drawn; one on its edge is.
    const QRectF drawn = QRectF(chart_->axisRect()->rect()).adjusted(-1, -1, 1, 1);
    double nearestDistance = std::numeric_limits<double>::infinity();
    const QCPGraph* nearestGraph = nullptr;
    const QCPGraphData* nearest = nullptr;
    for (int g = 0; g < chart_->graphCount(); ++g) {
        const QCPGraph* graph = chart_->graph(g);
        if (!graph->visible() || !graph->realVisibility())
            continue;
        const QCPRange keys = graph->keyAxis()->range();
        // By default findBegin and findEnd also take one point beyond each end of the range, for
        // the line that runs off the plot; the test against the drawn area drops such points.
        const auto end = graph->data()->findEnd(keys.upper);
        for (auto point = graph->data()->findBegin(keys.lower); point != end; ++point) {
            const QPointF pixel(graph->keyAxis()->coordToPixel(point->key),
                                graph->valueAxis()->coordToPixel(point->value));
            if (!drawn.contains(pixel))
                continue;
            const double distance = std::hypot(pixel.x() - pos.x(), pixel.y() - pos.y());
            // A NaN value gives a NaN distance, which compares false, so a gap in a curve is never
            // chosen. On a tie the earlier graph keeps the point.
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearestGraph = graph;
                nearest = &*point;
            }
        }
    }
    if (!nearest || !(nearestDistance <= PointTipReach))
        return QString();
    const QString days = QStringLiteral("дни: %1").arg(ChartNumberText(nearest->key, separators_));
    // A band is its lower edge filled up to its upper one; the legend lists the lower.
    const QCPGraph* lower = nearestGraph;
    const QCPGraph* upper = nearestGraph->channelFillGraph();
    // Only the lower edge links to the other one. When the nearest point is on the upper edge, the
    // graphs are searched for the one whose fill ends there.
    if (!upper) {
        for (int g = 0; g < chart_->graphCount() && !upper; ++g)
            if (chart_->graph(g)->channelFillGraph() == nearestGraph) {
                lower = chart_->graph(g);
                upper = nearestGraph;
            }
    }
    QString text;
    if (upper) {
        // The opposite edge is read at its first point at or after the same key. Half the gap is
        // the error: edges at 12.0 and 12.6 give ±0.3. If the opposite edge has no such point, the
        // width is 0.
        const auto other = upper == nearestGraph ? lower->data()->findBegin(nearest->key, false)
                                                 : upper->data()->findBegin(nearest->key, false);
        const double width = other == (upper == nearestGraph ? lower : upper)->data()->constEnd()
                                 ? 0.0
                                 : std::abs(other->value - nearest->value) / 2.0;
        text = days + QStringLiteral("\nпогрешность: ±%1 м").arg(ChartNumberText(width, separators_));
    } else {
        text = days + QStringLiteral("\nметры: %1").arg(ChartNumberText(nearest->value, separators_));
    }
    // A point drawn apart says why.
    if (const auto* marks = chart_->findChild<TStandOutMarks*>()) {
        const QString reason = marks->ReasonAt(nearest->key, nearest->value);
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
    }
    const QString name = legend ? legend->EntryText(lower) : QString();
    return name.isEmpty() ? text : name + QLatin1Char('\n') + text;
}

QMenu* TChartExplorer::MakeContextMenu()
{
    auto* menu = new QMenu(chart_);
    menu->setObjectName(QStringLiteral("ChartMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Копировать данные"), this, &TChartExplorer::CopyData);
    // Decided once, when the menu is built; a new menu for every request keeps it current.
    copy->setEnabled(series_.Series1->Count() > 0 || series_.Series2->Count() > 0);
    menu->addAction(QStringLiteral("Показать всё"), this, &TChartExplorer::ShowAll);
    if (!menuActions_.isEmpty()) {
        menu->addSeparator();
        // The menu does not take ownership of these actions, so they survive its deletion and can
        // go into the next one.
        menu->addActions(menuActions_);
    }
    return menu;
}

// Repeated calls append. Only the pointers are kept, and every later menu uses them, so the
// actions must outlive those menus.
void TChartExplorer::AddMenuActions(const QList<QAction*>& actions) { menuActions_ += actions; }

void TChartExplorer::CopyData() const
{
    const TChartSeries& shown = series_.Series1->Count() > 0 ? *series_.Series1 : *series_.Series2;
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(PointsText(shown, separators_.Decimal.toStdString())));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void TChartExplorer::ShowAll() { ShowAllPoints(chart_); }

bool TChartExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != chart_)
        return false;
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = PointTip(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            // The tip goes once the pointer leaves the point's reach.
            const int reach = int(PointTipReach);
            // The rectangle is centred on the pointer: a reach of 8 gives a square of 17 pixels, 8
            // on each side of the middle one.
            QToolTip::showText(help->globalPos(), tip, chart_,
                               QRect(help->pos() - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)));
        }
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        // A right button's menu opens on release, unless it drew a rectangle;
        // the keyboard's opens at once, in the middle of the plotting area.
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() != QContextMenuEvent::Mouse)
            PopUpMenu(chart_->mapToGlobal(chart_->axisRect()->rect().center()));
        // Mouse requests are consumed too. Platforms differ in sending them on press or on
        // release, and MouseRelease already opens that menu.
        return true;
    }
    return false;
}

void TChartExplorer::MousePress(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    rightDown_ = true;
    bandOrigin_ = event->position().toPoint();
}

void TChartExplorer::MouseMove(QMouseEvent* event)
{
    // The live button state is checked as well, so a release that never arrived does not leave the
    // band following the pointer.
    if (!rightDown_ || !(event->buttons() & Qt::RightButton))
        return;
    const QPoint pos = event->position().toPoint();
    // A small shake of the hand is still a click.
    if (zoomBand_->isHidden() && (pos - bandOrigin_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Once the band shows, the distance test no longer applies: coming back near the origin is
    // still a drag. Normalizing allows drags up or to the left.
    zoomBand_->setGeometry(QRect(bandOrigin_, pos).normalized());
    zoomBand_->show();
}

void TChartExplorer::MouseRelease(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || !rightDown_)
        return;
    rightDown_ = false;
    if (zoomBand_->isHidden()) {
        PopUpMenu(event->globalPosition().toPoint());
        return;
    }
    // Hidden before zooming, because the next press counts as a click for as long as the band is
    // hidden.
    zoomBand_->hide();
    ZoomInto(bandOrigin_, event->position().toPoint());
}

void TChartExplorer::MouseDoubleClick(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ShowAll();
}

// The rectangle, clipped to the plotting area, becomes the new view.
void TChartExplorer::ZoomInto(const QPoint& corner, const QPoint& opposite)
{
    // The far limits are left + width and top + height, one past QRect's right() and bottom(),
    // since that is where the axis range ends. With left 50, width 400 and a linear axis of 0 to
    // 100, a drag from 20 to 300 is clipped to 50 to 300 and shows 0 to 62.5.
    const QRect area = chart_->axisRect()->rect();
    const int left = std::clamp(std::min(corner.x(), opposite.x()), area.left(), area.left() + area.width());
    const int right = std::clamp(std::max(corner.x(), opposite.x()), area.left(), area.left() + area.width());
    const int top = std::clamp(std::min(corner.y(), opposite.y()), area.top(), area.top() + area.height());
    const int bottom = std::clamp(std::max(corner.y(), opposite.y()), area.top(), area.top() + area.height());
    // A straight drag, or one wholly beyond one side of the area, collapses here and leaves the
    // view alone; an empty range would be no view.
    if (left == right || top == bottom)
        return;
    // Both ends are converted with the old range before setRange replaces it.
    chart_->xAxis->setRange(chart_->xAxis->pixelToCoord(left), chart_->xAxis->pixelToCoord(right));
    // Pixels grow downwards, so the bottom gives the lower value. Each visible value axis converts
    // the same pixels by its own scale.
    for (QCPAxis* axis : {chart_->yAxis, chart_->yAxis2})
        if (axis->visible())
            axis->setRange(axis->pixelToCoord(bottom), axis->pixelToCoord(top));
    chart_->replot();
}

// popup returns at once; the menu deletes itself on closing.
void TChartExplorer::PopUpMenu(const QPoint& globalPos) { MakeContextMenu()->popup(globalPos); }
