#pragma once

// The points of the shown curve that stand apart, drawn over it: those that
// decide a largest figure of the accuracy as filled dark diamonds, marked
// ones as hollow circles; each with its reason, which the point's tooltip
// adds.

#include "jobs/study_output.h"

#include <QObject>
#include <QString>

#include <vector>

class QCPGraph;
class QCustomPlot;

class TStandOutMarks : public QObject {
    Q_OBJECT

public:
    explicit TStandOutMarks(QCustomPlot* chart);

    // Draws `points` (none: nothing). The caller repaints.
    void Show(const std::vector<TStandOutPoint>& points);

    // The reason of the point at `days`, `metres`; empty for any other.
    QString ReasonAt(double days, double metres) const;

    QCPGraph* Deciding() const { return deciding_; }
    QCPGraph* Marked() const { return marked_; }

private:
    QCPGraph* deciding_;
    QCPGraph* marked_;
    std::vector<TStandOutPoint> points_;
};
