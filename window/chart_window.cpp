/*
 * Moves one chart widget between its home window and a window of its own by changing its parent,
 * and enlarges its text and lines while it is away. Open and GiveBack are the two halves of the
 * move, and closing this window or closing or hiding the home one also ends in GiveBack. No flag
 * records where the chart is: HoldsChart reads it from the widget's parent. The chosen scale
 * outlives the move, so Open applies it again while GiveBack sets the chart itself to 1.
 */
#include "window/chart_window.h"

#include "window/axis_families.h"
#include "window/chart_scale.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScaleStep = 1.25;
constexpr double kLeastScale = 0.5;
constexpr double kMostScale = 4.0;

// Short value labels on `chart` or its own.
void ShowShortValues(QWidget* chart, bool on)
{
    if (auto* titles = chart->findChild<TValueAxisTitles*>())
        titles->SetShort(on);
}

} // namespace

TChartWindow::TChartWindow(QWidget* chart, QWidget* home, const QRect& homeGeometry, const QList<QAction*>& actions)
    : QWidget(home, Qt::Window), chart_(chart), home_(home), homeGeometry_(homeGeometry)
{
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QStringLiteral("Kestrova — график"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    // A widget's actions answer their shortcuts in that widget's window too, so the main window's
    // keys work here.
    addActions(actions);
    // Below the chart: the status, the note, the progress with its stop button.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ChartWindowStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("ChartWindowNote"));
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_->setStyleSheet(QStringLiteral("color: #780000;"));
    note_->hide();
    // The chart takes every pixel the strip's lines do not need.
    for (QLabel* label : {status_, note_})
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ChartWindowProgress"));
    progress_->setRange(0, 100);
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setFocusPolicy(Qt::NoFocus);
    progress_->hide();
    stop_ = new QPushButton(QStringLiteral("Прервать"), this);
    stop_->setObjectName(QStringLiteral("ChartWindowStop"));
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->hide();
    auto* strip = new QVBoxLayout;
    strip->setContentsMargins(6, 0, 6, 4);
    strip->addWidget(note_);
    strip->addWidget(status_);
    auto* running = new QHBoxLayout;
    running->addWidget(progress_, 1);
    running->addWidget(stop_);
    strip->addLayout(running);
    layout_->addLayout(strip);
    // Both Ctrl+= and Ctrl++ enlarge, since on many keyboards the plus needs Shift and the equals
    // sign shares its key.
    const std::pair<QKeySequence, int> zooms[] = {{QKeySequence(Qt::CTRL | Qt::Key_Equal), 1},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), 1},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_Minus), -1},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_0), 0}};
    for (const auto& [keys, steps] : zooms) {
        auto* shortcut = new QShortcut(keys, this);
        // The init-capture makes a plain copy of the structured binding, which C++17 does not let
        // a lambda capture by name.
        connect(shortcut, &QShortcut::activated, this, [this, steps = steps] { Zoom(steps); });
    }
    placeholder_ = new QLabel(QStringLiteral("График открыт в отдельном окне (F9 — вернуть)"), home_);
    placeholder_->setObjectName(QStringLiteral("ChartPlaceholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setGeometry(homeGeometry_);
    placeholder_->setFrameShape(QFrame::Box);
    placeholder_->hide();
    // Closing or hiding the main window closes this one with it.
    home_->installEventFilter(this);
}

void TChartWindow::Open(const QSize& size)
{
    if (!HoldsChart()) {
        // Read before the chart changes parent, because reparenting takes the keyboard focus away.
        const bool focused = chart_->hasFocus();
        resize(size);
        // Index 0 puts the chart above the strip, and stretch 1 gives it the spare height.
        // Inserting also makes this window its parent, which hides it until the show below.
        layout_->insertWidget(0, chart_, 1);
        chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        ShowShortValues(chart_, true);
        ApplyScale(scale_);
        chart_->show();
        placeholder_->show();
        emit ChartMoved();
        if (focused)
            chart_->setFocus();
    }
    show();
    raise();
    activateWindow();
}

void TChartWindow::GiveBack()
{
    if (HoldsChart()) {
        // Leaving the layout does not change the parent, so setParent must follow; the geometry
        // comes after it because it is relative to the new parent.
        layout_->removeWidget(chart_);
        chart_->setParent(home_);
        chart_->setGeometry(homeGeometry_);
        ShowShortValues(chart_, false);
        // Only the chart returns to its own size; scale_ keeps the user's choice for the next
        // Open.
        ApplyScale(1.0);
        placeholder_->hide();
        chart_->show();
        emit ChartMoved();
    }
    hide();
}

void TChartWindow::Zoom(int steps)
{
    // From 1, enlarging gives 1.25, then 1.5625 rounded to 1.56, then 1.95. Going on from 3.81
    // gives 4.76, which is held at 4, and a further step finds the scale unchanged and returns
    // without a signal.
    const double scaled = steps == 0 ? 1.0 : scale_ * std::pow(kScaleStep, steps);
    // To the hundredth, as the save dialog offers it.
    const double scale = std::clamp(std::round(scaled * 100.0) / 100.0, kLeastScale, kMostScale);
    if (scale == scale_)
        return;
    scale_ = scale;
    // While the chart is at home the new scale is only stored and announced.
    if (HoldsChart())
        ApplyScale(scale_);
    emit ScaleChanged(scale_);
}

void TChartWindow::ApplyScale(double scale)
{
    // A chart that is not a QCustomPlot keeps its size, though scale_ and the signal still follow
    // the zoom.
    auto* plot = qobject_cast<QCustomPlot*>(chart_);
    if (!plot)
        return;
    TChartScale::Of(plot).Set(scale, scale);
    // Queued, so several changes before the event loop runs again share one repaint.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void TChartWindow::ShowStatus(const QString& line, const QStringList& note)
{
    status_->setText(line);
    note_->setText(note.join(QLatin1Char('\n')));
    note_->setVisible(!note.isEmpty());
}

bool TChartWindow::HoldsChart() const { return chart_->parentWidget() == this; }

void TChartWindow::closeEvent(QCloseEvent* event)
{
    GiveBack();
    event->accept();
}

bool TChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The visibility check skips the work when this window is already hidden. Returning false lets
    // the home window handle its own event as usual.
    if (watched == home_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide) && isVisible())
        GiveBack();
    return false;
}
