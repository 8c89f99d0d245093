#pragma once
// What the window-study tests share: counting the study's news, and
// taking it until everything is handed out.

#include "jobs/window_study.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Counts the study's news and lets a test wait for them.
class TNewsCount {
public:
    std::function<void()> Callback()
    {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Takes the news until the run and every part are handed out; the run's
// record, if one was handed out.
inline std::optional<TRunRecord> TakeAllNews(TWindowStudy& study, TNewsCount& news)
{
    std::optional<TRunRecord> run;
    for (int seen = 1; study.IsRunning() || study.IsAccuracyRunning(); ++seen) {
        news.WaitFor(seen);
        TStudyNews taken = study.TakeNews();
        if (taken.Run)
            run = std::move(taken.Run);
    }
    return run;
}
