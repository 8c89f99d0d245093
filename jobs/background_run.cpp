/*
 * Carries out one run on a worker thread while its owner polls it. Points pass through a series
 * that takes its own mutex in each call; progress, the stop request and the end pass through
 * atomics. The worker writes the other results into record_ without a lock, so TakeRecord joins
 * the thread before it reads them.
 */
#include "jobs/background_run.h"

#include <chrono>
#include <utility>

TBackgroundRun::TBackgroundRun(const TOrbitInputs& inputs, const TRunConstants& constants,
                               const TInitialState& start, std::function<void()> finished)
{
    record_.Inputs = inputs;
    // Last, so that the worker sees every member constructed.
    worker_ = std::thread(&TBackgroundRun::Work, this, constants, start, std::move(finished));
}

TBackgroundRun::~TBackgroundRun()
{
    Stop();
    if (worker_.joinable())
        worker_.join();
}

void TBackgroundRun::Stop() { stopRequested_.store(true); }

double TBackgroundRun::Share() const { return share_.load(); }

bool TBackgroundRun::Finished() const { return finished_.load(); }

std::vector<TChartPoint> TBackgroundRun::TakeNewPoints() { return points_.TakeNew(); }

TRunRecord TBackgroundRun::TakeRecord()
{
    if (worker_.joinable())
        worker_.join();
    // Copied only after the join, when the series no longer grows; points already given out by
    // TakeNewPoints are included.
    record_.Points = points_.All();
    return std::move(record_);
}

void TBackgroundRun::Work(TRunConstants constants, TInitialState start, std::function<void()> finished)
{
    const auto began = std::chrono::steady_clock::now();
    const TRunEnd end = RunFromStartToEnd(record_.Inputs, constants, start, points_, [this](double share) {
        share_.store(share);
        return !stopRequested_.load();
    });
    record_.Outcome = end.Outcome;
    record_.Message = end.Message;
    record_.SmoothingAllowed = end.SmoothingAllowed;
    record_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A run with another outcome keeps the share it last reported, say 0.4.
    if (end.Outcome == TRunOutcome::Finished)
        share_.store(1.0);
    // Stored after the record's fields are written and before the callback, so an owner woken by
    // the callback already finds Finished true.
    finished_.store(true);
    if (finished)
        finished();
}

int TBackgroundRun::TSharedPoints::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Count();
}

void TBackgroundRun::TSharedPoints::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    points_.Clear();
    // Left at its old value, taken_ could exceed the new size and TakeNew would start its copy
    // past the end.
    taken_ = 0;
}

void TBackgroundRun::TSharedPoints::Append(double x, double y)
{
    std::lock_guard<std::mutex> lock(mutex_);
    points_.Append(x, y);
}

double TBackgroundRun::TSharedPoints::X(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.X(index);
}

double TBackgroundRun::TSharedPoints::Y(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Y(index);
}

// A run finds its points in time order: those not yet taken are at the end.
std::vector<TChartPoint> TBackgroundRun::TSharedPoints::TakeNew()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<TChartPoint>& points = points_.Points();
    // With 5 points held and taken_ at 3, this copies indices 3 and 4, and taken_ becomes 5; with
    // nothing new the result is empty.
    std::vector<TChartPoint> fresh(points.begin() + static_cast<std::ptrdiff_t>(taken_), points.end());
    taken_ = points.size();
    return fresh;
}

std::vector<TChartPoint> TBackgroundRun::TSharedPoints::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Points();
}
