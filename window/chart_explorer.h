#pragma once

// What the mouse does on the chart: the wheel zooms about the pointer, a
// left drag pans, a right drag zooms into the rectangle it draws, a
// double-click shows all points again; resting the pointer near a point
// names it in a tooltip; a right click opens a menu that copies the points
// as text or shows all of them.

#include "window/chart.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QAction;
class QCustomPlot;
class QEvent;
class QMenu;
class QMouseEvent;
class QRubberBand;

class TChartExplorer : public QObject {
    Q_OBJECT

public:
    // How near the pointer must come to a point for the tooltip to name it.
    static constexpr double PointTipReach = 8.0; // pixels

    // The two series the chart draws: the tooltip names their points, the
    // menu copies them.
    struct TShownSeries {
        const TChartSeries* Series1;
        const TChartSeries* Series2;
    };

    // Lives as a child of `chart`. Copied numbers take the decimal separator
    // of `separators`; the tooltip writes numbers as the axis labels do.
    TChartExplorer(QCustomPlot* chart, const TShownSeries& series, const TNumberSeparators& separators);

    // The tooltip for the pointer at `pos` (chart coordinates): over a
    // legend entry of a band or a reference, what it is; otherwise for the
    // drawn point of any shown curve nearest to it within PointTipReach,
    // the curve's legend entry (when the legend lists it), the time in days
    // and the value in metres, or for a band's edge ±|err| there; empty
    // when there is none.
    QString PointTip(const QPoint& pos) const;

    // A new context menu, deleted when it closes: "Копировать данные"
    // (disabled while both series are empty), "Показать всё", then the
    // actions given to AddMenuActions.
    QMenu* MakeContextMenu();

    // Commands of the window that the context menu offers below its own,
    // after a separator, with their shortcuts; they stay their owner's.
    void AddMenuActions(const QList<QAction*>& actions);

    // The points of Series1, or of Series2 when Series1 has none, as text on
    // the clipboard.
    void CopyData() const;

    // Both axes scaled to all points.
    void ShowAll();

    // The rectangle a right drag is drawing, while it is shown.
    QRubberBand* ZoomBand() const { return zoomBand_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MousePress(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseRelease(QMouseEvent* event);
    void MouseDoubleClick(QMouseEvent* event);
    void ZoomInto(const QPoint& corner, const QPoint& opposite);
    void PopUpMenu(const QPoint& globalPos);

    QCustomPlot* chart_;
    TShownSeries series_;
    TNumberSeparators separators_;
    QList<QAction*> menuActions_;
    QRubberBand* zoomBand_;
    bool rightDown_ = false;
    QPoint bandOrigin_;
};
