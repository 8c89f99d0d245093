#pragma once

// The progress of a long run over the chart: a bar with the share done, the
// time gone and an estimate of the time left, and the stop button beside it.

#include <QString>
#include <QtGlobal>

class QProgressBar;
class QWidget;

// The bar's text for a run `share` of the way through after `elapsedMs`,
// e.g. "37 % — прошло 21 с, осталось ≈ 36 с".
QString RunProgressText(double share, qint64 elapsedMs, const QString& decimalSeparator);

// Shows `bar` and `stop` once the run has lasted `delayMs`, and keeps them
// up to date; hides both when it goes out of scope, however the run ended.
class TRunProgressDisplay {
public:
    TRunProgressDisplay(QProgressBar* bar, QWidget* stop, int delayMs, const QString& decimalSeparator);
    ~TRunProgressDisplay();
    TRunProgressDisplay(const TRunProgressDisplay&) = delete;
    TRunProgressDisplay& operator=(const TRunProgressDisplay&) = delete;

    // The run has reached `share` of its end time after `elapsedMs`.
    void Report(double share, qint64 elapsedMs);

private:
    QProgressBar* bar_;
    QWidget* stop_;
    int delayMs_;
    QString decimalSeparator_;
};
