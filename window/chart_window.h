#pragma once

// The chart in a window of its own: an ordinary window that can be resized
// and maximised, holding the very chart of the main window with everything
// on it, its mouse, menu and the main window's keys. Closed, it hands the
// chart back to the place it came from.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
class QCloseEvent;
class QEvent;
class QLabel;
class QVBoxLayout;

class TChartWindow : public QWidget {
    Q_OBJECT

public:
    // A window of `home` (closed with it) for `chart`, which lives in `home`
    // at `homeGeometry`; `actions` keep their shortcuts in it.
    TChartWindow(QWidget* chart, QWidget* home, const QRect& homeGeometry, const QList<QAction*>& actions);

    // Takes the chart and shows the window, `size` at first; raises it when open already.
    void Open(const QSize& size);

    // Gives the chart back and hides the window.
    void GiveBack();

    // Whether the chart is here.
    bool HoldsChart() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chart_;
    QWidget* home_;
    QRect homeGeometry_;
    QVBoxLayout* layout_;
    QLabel* placeholder_; // in the chart's place in `home` while the chart is here
};
