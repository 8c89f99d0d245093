#include "jobs/time_left.h"

double RunCost(double step) { return step > 0.0 ? 1.0 / step : 0.0; }

TTimeLeft::TTimeLeft(const TSweep& sweep)
{
    const std::size_t runs = SweepRunCount(sweep).value_or(0);
    cost_.reserve(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        cost_.push_back(RunCost(SweepRunInputs(sweep, i).Step));
        waitingCost_ += cost_.back();
    }
    ended_.assign(runs, false);
    waiting_ = runs;
}

void TTimeLeft::Ended(std::size_t index)
{
    if (index >= ended_.size() || ended_[index])
        return;
    ended_[index] = true;
    endedCost_ += cost_[index];
    waitingCost_ -= cost_[index];
    --waiting_;
}

std::optional<double> TTimeLeft::Seconds(double elapsedSeconds) const
{
    if (waiting_ == 0)
        return 0.0;
    if (!(endedCost_ > 0.0))
        return std::nullopt;
    const double left = elapsedSeconds * (waitingCost_ / endedCost_);
    return left > 0.0 ? left : 0.0;
}
