#pragma once

// The chart's frame during a run: the time axis shows the whole run from
// its start, so that the curve grows into a fixed frame, and the value
// axes follow the points. Once the user zooms or pans, the view is theirs
// until the run ends.

#include <qcustomplot.h>

// The time axis's extent during a run, in days: up to the run's end.
double RunFrameDays();

class TRunFrame {
public:
    // Frames `chart` for the points it holds now, unless the user has moved
    // the view since the last framing. The caller repaints.
    void Follow(QCustomPlot* chart);

    // Whether the user has taken the view over during this run.
    bool HeldByUser() const { return held_; }

private:
    bool framed_ = false;
    bool held_ = false;
    QCPRange key_;
    QCPRange left_;
    QCPRange right_;
};
