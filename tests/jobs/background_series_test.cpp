/*
 * Runs a sweep over the starting angle on a series' own thread and checks what its two callbacks
 * report when it completes, is stopped, fails in delivery or is destroyed. The callbacks write
 * into a TNews under its mutex and wake the test thread, which waits there for a first delivery or
 * for the end. Once Stop or the destructor has returned, the tests read those fields without the
 * lock.
 */
#include "jobs/background_series.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs over the starting angle at `step` s.
TSweep AngleSweep(double step, std::size_t count)
{
    TSweep sweep;
    sweep.Base = TOrbitInputs{0.005, step, 1.57, 0.0, true, pmHalfSumOfApsides};
    sweep.Axes.push_back(TSweepAxis{TSweepInput::Angle, 0.0, 6.0, count});
    return sweep;
}

// What the series' thread handed on, and a wait for its end.
struct TNews {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::size_t> Delivered;
    std::vector<TRunOutcome> Outcomes;
    int Ended = 0;
    // Delivered.size() as it was when the end was reported; a later difference between the two
    // would mean a record arrived after the end.
    std::size_t DeliveredAtEnd = 0;
    std::string Failure;

    TBackgroundSeries::TDelivered DeliveredCallback()
    {
        return [this](std::size_t index, TRunRecord&& record) {
            std::lock_guard<std::mutex> lock(Mutex);
            Delivered.push_back(index);
            Outcomes.push_back(record.Outcome);
            Changed.notify_all();
        };
    }

    TBackgroundSeries::TEnded EndedCallback()
    {
        return [this](const std::string& failure) {
            std::lock_guard<std::mutex> lock(Mutex);
            ++Ended;
            DeliveredAtEnd = Delivered.size();
            Failure = failure;
            Changed.notify_all();
        };
    }

    void WaitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(Mutex);
        // The condition is checked under Mutex before any sleep, so news that came before the call
        // is not missed and `done` may read the fields directly.
        Changed.wait(lock, done);
    }
};

} // namespace

TEST(BackgroundSeries, DeliversEveryRunOnceThenEnds)
{
    // Declared before the series so that it is destroyed after it: both callbacks hold a pointer
    // to this object.
    TNews news;
    TBackgroundSeries series(AngleSweep(200.0, 12), 4, news.DeliveredCallback(), news.EndedCallback());
    news.WaitFor([&news] { return news.Ended > 0; });
    series.Stop();

    EXPECT_EQ(news.Ended, 1);
    EXPECT_EQ(news.DeliveredAtEnd, 12u);
    EXPECT_EQ(news.Failure, "");
    std::vector<bool> seen(12, false);
    for (std::size_t index : news.Delivered) {
        ASSERT_LT(index, 12u);
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
    }
    for (TRunOutcome outcome : news.Outcomes)
        EXPECT_EQ(outcome, TRunOutcome::Finished);
}

// Stop returns once the thread has ended: the runs cut short come as Stopped, no more start.
TEST(BackgroundSeries, StopEndsTheSeries)
{
    TNews news;
    TBackgroundSeries series(AngleSweep(2.0, 400), 4, news.DeliveredCallback(), news.EndedCallback());
    // With one record in, the stop falls inside the series; 400 runs at a 2-s step, 100 times
    // finer than above, leave plenty still to do.
    news.WaitFor([&news] { return !news.Delivered.empty(); });
    series.Stop();

    EXPECT_EQ(news.Ended, 1);
    EXPECT_EQ(news.Failure, "");
    EXPECT_LT(news.DeliveredAtEnd, 400u);
    EXPECT_EQ(news.DeliveredAtEnd, news.Delivered.size());
}

TEST(BackgroundSeries, AFailingDeliveryEndsItWithTheText)
{
    TNews news;
    // Throws at the first record, so the end must come from the failure, with what() as its text.
    const auto failing = [](std::size_t, TRunRecord&&) { throw std::runtime_error("нет места"); };
    TBackgroundSeries series(AngleSweep(200.0, 40), 4, failing, news.EndedCallback());
    news.WaitFor([&news] { return news.Ended > 0; });
    series.Stop();

    EXPECT_EQ(news.Ended, 1);
    EXPECT_EQ(news.Failure, "нет места");
}

// Destroyed while its runs go on, it stops and joins them first.
TEST(BackgroundSeries, DestroyedWhileRunning)
{
    TNews news;
    {
        TBackgroundSeries series(AngleSweep(2.0, 400), 4, news.DeliveredCallback(), news.EndedCallback());
    }
    EXPECT_EQ(news.Ended, 1);
}
