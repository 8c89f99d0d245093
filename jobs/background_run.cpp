#include "jobs/background_run.h"

#include "orbit/errors.h"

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
    if (end.Outcome == TRunOutcome::Finished)
        share_.store(1.0);
    finished_.store(true);
    if (finished)
        finished();
}

int TBackgroundRun::TSharedPoints::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(points_.size());
}

void TBackgroundRun::TSharedPoints::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    points_.clear();
    taken_ = 0;
}

// A run finds its points in time order, so each goes at the end.
void TBackgroundRun::TSharedPoints::Append(double x, double y)
{
    std::lock_guard<std::mutex> lock(mutex_);
    points_.push_back(TChartPoint{x, y});
}

double TBackgroundRun::TSharedPoints::X(int index) const { return At(index).X; }

double TBackgroundRun::TSharedPoints::Y(int index) const { return At(index).Y; }

TChartPoint TBackgroundRun::TSharedPoints::At(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size())
        throw TListIndexError(index);
    return points_[static_cast<std::size_t>(index)];
}

std::vector<TChartPoint> TBackgroundRun::TSharedPoints::TakeNew()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TChartPoint> fresh(points_.begin() + static_cast<std::ptrdiff_t>(taken_), points_.end());
    taken_ = points_.size();
    return fresh;
}

std::vector<TChartPoint> TBackgroundRun::TSharedPoints::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_;
}
