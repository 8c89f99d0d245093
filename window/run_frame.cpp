#include "window/run_frame.h"

#include "orbit/run.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;

bool Same(const QCPRange& a, const QCPRange& b) { return a.lower == b.lower && a.upper == b.upper; }

} // namespace

double RunFrameDays() { return RunEndTime / kSecondsPerDay; }

void TRunFrame::Follow(QCustomPlot* chart)
{
    // Any range other than the one set here was set by a zoom or a pan.
    if (framed_ && !(Same(chart->xAxis->range(), key_) && Same(chart->yAxis->range(), left_) &&
                     Same(chart->yAxis2->range(), right_)))
        held_ = true;
    if (held_)
        return;
    chart->xAxis->setRange(0.0, RunFrameDays());
    chart->yAxis->rescale(true);
    if (chart->yAxis2->visible())
        chart->yAxis2->rescale(true);
    key_ = chart->xAxis->range();
    left_ = chart->yAxis->range();
    right_ = chart->yAxis2->range();
    framed_ = true;
}
