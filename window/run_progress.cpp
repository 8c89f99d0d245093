/*
 * Turns the share done and the elapsed milliseconds into the bar's text and position. The object
 * hides both widgets on construction and again on destruction, and Report reveals them once the
 * delay has passed, so a run shorter than the delay shows neither.
 */
#include "window/run_progress.h"

#include "window/run_status.h"

#include <QProgressBar>
#include <QWidget>

#include <cmath>

QString RunProgressText(double share, qint64 elapsedMs, const QString& decimalSeparator)
{
    const double elapsed = elapsedMs / 1000.0;
    // Rounding down holds 100 % back until the share reaches 1, and the bounds below keep a share
    // of 0 out of the division: at 0.37 after 21 s, 21 × 0.63 / 0.37 ≈ 36 s are left.
    QString text = QStringLiteral("%1 % — прошло %2")
                       .arg(std::floor(share * 100.0))
                       .arg(DurationText(elapsed, decimalSeparator));
    // The run's steps all cost the same: the time left is in proportion.
    if (share > 0.0 && share < 1.0)
        text += QStringLiteral(", осталось ≈ ") + DurationText(elapsed * (1.0 - share) / share, decimalSeparator);
    return text;
}

TRunProgressDisplay::TRunProgressDisplay(QProgressBar* bar, QWidget* stop, int delayMs,
                                         const QString& decimalSeparator)
    : bar_(bar), stop_(stop), delayMs_(delayMs), decimalSeparator_(decimalSeparator)
{
    bar_->hide();
    stop_->hide();
    bar_->reset();
}

TRunProgressDisplay::~TRunProgressDisplay()
{
    bar_->hide();
    stop_->hide();
}

void TRunProgressDisplay::Report(double share, qint64 elapsedMs)
{
    if (elapsedMs < delayMs_)
        return;
    bar_->setFormat(RunProgressText(share, elapsedMs, decimalSeparator_));
    bar_->show();
    stop_->show();
    bar_->setValue(qBound(bar_->minimum(), qRound(share * bar_->maximum()), bar_->maximum()));
}
