#pragma once

// The chart in a window of its own: an ordinary window that can be resized
// and maximised, holding the very chart of the main window with everything
// on it, its mouse, menu and the main window's keys. Here the value axes
// name their quantity and keep their labels short, and Ctrl+=, Ctrl+− and
// Ctrl+0 make the text and lines larger, smaller or their own size for a
// projector; the scale is kept until the program ends. Below the chart it
// is a workplace of its own: the run's status line, its note whole in a
// strip that wraps, and while a run goes on its progress and «Прервать».
// Closed, it hands the chart back to the place it came from as it was there.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
class QCloseEvent;
class QEvent;
class QLabel;
class QProgressBar;
class QPushButton;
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

    // The text and lines' size here as a multiple of their own: 1 at first,
    // 0.5 to 4.
    double Scale() const { return scale_; }

    // Scale `steps` times larger (smaller when negative); 0 goes back to 1.
    void Zoom(int steps);

    // The run's status line and its note part by part (none: no strip).
    void ShowStatus(const QString& line, const QStringList& note);

    // The bar and the stop button a run's progress is shown on here.
    QProgressBar* ProgressBar() const { return progress_; }
    QPushButton* StopButton() const { return stop_; }

signals:
    // The scale has changed to `scale`.
    void ScaleChanged(double scale);

    // The chart has come here or gone back.
    void ChartMoved();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyScale(double scale);

    QWidget* chart_;
    double scale_ = 1.0;
    QWidget* home_;
    QRect homeGeometry_;
    QVBoxLayout* layout_;
    QLabel* placeholder_; // in the chart's place in `home` while the chart is here
    QLabel* status_;
    QLabel* note_;
    QProgressBar* progress_;
    QPushButton* stop_;
};
