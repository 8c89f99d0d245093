#include "window/run_progress.h"

#include <QProgressBar>
#include <QtGlobal>

TRunProgressDisplay::TRunProgressDisplay(QProgressBar* bar, int delayMs) : bar_(bar), delayMs_(delayMs)
{
    bar_->hide();
    bar_->reset();
    clock_.start();
}

TRunProgressDisplay::~TRunProgressDisplay() { bar_->hide(); }

void TRunProgressDisplay::Report(double share)
{
    const bool appearing = bar_->isHidden();
    if (appearing) {
        if (clock_.elapsed() < delayMs_)
            return;
        bar_->show();
    }
    const int value = qBound(bar_->minimum(), qRound(share * bar_->maximum()), bar_->maximum());
    if (!appearing && value == bar_->value())
        return;
    bar_->setValue(value);
    bar_->repaint();
}
