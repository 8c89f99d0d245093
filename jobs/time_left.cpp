#include "jobs/time_left.h"

#include "orbit/errors.h"
#include "orbit/run.h"

double RunCost(double step)
{
    try {
        RefuseEndlessStep(step);
    } catch (const TStepRefused&) {
        return 0.0;
    }
    return 1.0 / step;
}

bool RunComputed(TRunOutcome outcome) { return outcome == TRunOutcome::Finished; }

TTimeLeft::TTimeLeft(const TSweep& sweep) : TTimeLeft(sweep, 0, SweepRunCount(sweep).value_or(0)) {}

TTimeLeft::TTimeLeft(const TSweep& sweep, std::size_t first, std::size_t last) : first_(first)
{
    const std::size_t runs = last > first ? last - first : 0;
    cost_.reserve(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        cost_.push_back(RunCost(SweepRunInputs(sweep, first + i).Step));
        waitingCost_ += cost_.back();
    }
    ended_.assign(runs, false);
    waiting_ = runs;
}

void TTimeLeft::Ended(std::size_t index, bool computed)
{
    if (index < first_ || index - first_ >= ended_.size() || ended_[index - first_])
        return;
    const std::size_t i = index - first_;
    ended_[i] = true;
    if (computed)
        computedCost_ += cost_[i];
    waitingCost_ -= cost_[i];
    --waiting_;
}

std::optional<double> TTimeLeft::Seconds(double elapsedSeconds) const
{
    if (waiting_ == 0)
        return 0.0;
    if (!(computedCost_ > 0.0))
        return std::nullopt;
    const double left = elapsedSeconds * (waitingCost_ / computedCost_);
    return left > 0.0 ? left : 0.0;
}
