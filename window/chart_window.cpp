#include "window/chart_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

TChartWindow::TChartWindow(QWidget* chart, QWidget* home, const QRect& homeGeometry, const QList<QAction*>& actions)
    : QWidget(home, Qt::Window), chart_(chart), home_(home), homeGeometry_(homeGeometry)
{
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QStringLiteral("Kestrova — график"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    addActions(actions);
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
        const bool focused = chart_->hasFocus();
        resize(size);
        layout_->addWidget(chart_);
        chart_->show();
        placeholder_->show();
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
        layout_->removeWidget(chart_);
        chart_->setParent(home_);
        chart_->setGeometry(homeGeometry_);
        placeholder_->hide();
        chart_->show();
    }
    hide();
}

bool TChartWindow::HoldsChart() const { return chart_->parentWidget() == this; }

void TChartWindow::closeEvent(QCloseEvent* event)
{
    GiveBack();
    event->accept();
}

bool TChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == home_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide) && isVisible())
        GiveBack();
    return false;
}
