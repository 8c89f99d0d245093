/*
 * Estimates the seconds a range of runs still needs from the cost of each, 1/step. The
 * constructors store every run's cost and their sum. Ended takes a run's cost out of that sum and,
 * if it computed, adds it to the pace, from which Seconds works out the rest.
 */
#include "jobs/time_left.h"

#include "orbit/errors.h"
#include "orbit/run.h"

#include <algorithm>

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

TTimeLeft::TTimeLeft(const TSweep& sweep, unsigned workers)
    : TTimeLeft(sweep, 0, SweepRunCount(sweep).value_or(0), workers)
{
}

TTimeLeft::TTimeLeft(const TSweep& sweep, std::size_t first, std::size_t last, unsigned workers)
    : TTimeLeft(TRunList{sweep, std::nullopt, std::nullopt}, first, last, workers)
{
}

TTimeLeft::TTimeLeft(const TRunList& list, std::size_t first, std::size_t last, unsigned workers)
    : first_(first), workers_(std::max(workers, 1u))
{
    const std::size_t runs = last > first ? last - first : 0;
    // Without the step among a grid's axes every run costs the same.
    const TSweep& sweep = list.Grid;
    const bool stepVaries = list.Listed || std::any_of(sweep.Axes.begin(), sweep.Axes.end(), [](const TSweepAxis& axis) {
                                return axis.Input == TSweepInput::Step;
                            });
    const double baseCost = RunCost(sweep.Base.Step);
    cost_.reserve(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        cost_.push_back(stepVaries ? RunCost(RunListInputs(list, first + i).Step) : baseCost);
        waitingCost_ += cost_.back();
    }
    ended_.assign(runs, false);
    waiting_ = runs;
}

void TTimeLeft::Ended(std::size_t index, bool computed, double seconds)
{
    // Testing against first_ before subtracting keeps the unsigned difference from wrapping round.
    if (index < first_ || index - first_ >= ended_.size() || ended_[index - first_])
        return;
    const std::size_t i = index - first_;
    ended_[i] = true;
    if (computed && cost_[i] > 0.0) {
        computedCost_ += cost_[i];
        computedSeconds_ += seconds;
    }
    waitingCost_ -= cost_[i];
    --waiting_;
}

std::optional<double> TTimeLeft::Seconds() const
{
    if (waiting_ == 0)
        return 0.0;
    if (!(computedCost_ > 0.0))
        return std::nullopt;
    // With 10 s spent on a computed cost of 200, a waiting cost of 400 needs 400 * 0.05 = 20 s of
    // work; four workers with two runs left give 20 / 2 = 10 s.
    const double perCost = computedSeconds_ / computedCost_;
    const double busy = static_cast<double>(std::min<std::size_t>(workers_, waiting_));
    const double left = waitingCost_ * perCost / busy;
    // Repeated subtraction can round waitingCost_ to slightly below zero.
    return left > 0.0 ? left : 0.0;
}
