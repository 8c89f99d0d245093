#pragma once

// A sweep on the run pool, driven from a thread of its own so that the
// thread that starts it stays free: each record is handed on as its run
// ends, and a stop ends the series within one progress report of a run.

#include "jobs/run_pool.h"
#include "jobs/run_record.h"
#include "jobs/sweep.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

class TBackgroundSeries {
public:
    // Receives the record of run `index` (from 0 in sweep order), on the
    // series' thread, in the order the runs end.
    using TDelivered = std::function<void(std::size_t index, TRunRecord&& record)>;
    // Called on the series' thread as its last act: `failure` is the text
    // of what stopped the pool (an exception of `delivered`, or no worker
    // thread to be made), empty when it ran to its end or to a stop. When
    // the series' own thread cannot be made, it is called at once on the
    // calling thread with the reason, and nothing runs.
    using TEnded = std::function<void(const std::string& failure)>;

    // Starts every run of `sweep` at once on `workers` threads. Both
    // callbacks may only hand the news on (post an event), never wait for
    // this object. Each run's record is made by `job` (a plain run when empty).
    TBackgroundSeries(const TSweep& sweep, unsigned workers, TDelivered delivered, TEnded ended,
                      TRunJob job = {});
    // Stops the series if it still goes on, and waits for its thread.
    ~TBackgroundSeries();
    TBackgroundSeries(const TBackgroundSeries&) = delete;
    TBackgroundSeries& operator=(const TBackgroundSeries&) = delete;

    // Stops the runs under way at their next progress report (they are
    // still delivered, as Stopped), starts no other, and returns once the
    // series' thread has ended.
    void Stop();

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
