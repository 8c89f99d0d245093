#pragma once

// The progress of a long run in a bar over the chart.

#include <QElapsedTimer>

class QProgressBar;

// Shows `bar` once the run has lasted `delayMs` and keeps it at the share of
// the end time reached; hides it when it goes out of scope, also when the run
// fails. The bar is painted at once, without processing events, so that the
// window takes no input until the run ends.
class TRunProgressDisplay {
public:
    TRunProgressDisplay(QProgressBar* bar, int delayMs);
    ~TRunProgressDisplay();
    TRunProgressDisplay(const TRunProgressDisplay&) = delete;
    TRunProgressDisplay& operator=(const TRunProgressDisplay&) = delete;

    // The run's progress report. Until the bar shows it only reads the clock:
    // the run calls it every 65536 steps.
    void Report(double share);

private:
    QProgressBar* bar_;
    int delayMs_;
    QElapsedTimer clock_;
};
