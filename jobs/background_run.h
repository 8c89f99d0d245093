#pragma once

// One run on a worker thread of its own: progress, the points found so far,
// a stop on request, and the record at its end.

#include "jobs/run_record.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TBackgroundRun {
public:
    // Starts the run of `inputs` from `start` (formed with `constants`) at
    // once. `finished` is called on the worker thread when the record is
    // complete, as the thread's last act: it may only hand the news on (post
    // an event, notify), never wait for this object.
    TBackgroundRun(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                   std::function<void()> finished = {});
    // Stops the run if it still goes on, and waits for its thread.
    ~TBackgroundRun();
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // Asks the run to stop at its next progress report (every 65536 steps).
    void Stop();

    // The share of the end time reached, between 0 and 1.
    double Share() const;

    // Whether the record is complete.
    bool Finished() const;

    // The points found since the last call, in the order found.
    std::vector<TChartPoint> TakeNewPoints();

    // Waits for the end of the run and gives its record, every point
    // included; call once.
    TRunRecord TakeRecord();

private:
    // The run's series: appended to by the worker, read by the owner; a
    // memory series under a lock.
    class TSharedPoints : public TPointSeries {
    public:
        int Count() const override;
        void Clear() override;
        void Append(double x, double y) override;
        double X(int index) const override;
        double Y(int index) const override;

        std::vector<TChartPoint> TakeNew();
        std::vector<TChartPoint> All() const;

    private:
        mutable std::mutex mutex_;
        TMemorySeries points_;
        std::size_t taken_ = 0;
    };

    void Work(TRunConstants constants, TInitialState start, std::function<void()> finished);

    TRunRecord record_;
    TSharedPoints points_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<double> share_{0.0};
    std::atomic<bool> finished_{false};
    std::thread worker_;
};
