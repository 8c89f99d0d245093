#include "jobs/background_run.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

const TOrbitInputs kDefaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};

// A background run as the window starts it: start values formed first.
TRunRecord RunInBackground(const TOrbitInputs& inputs, std::vector<TChartPoint>* taken = nullptr)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const TInitialState start = InitialState(inputs, constants);
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    TBackgroundRun run(inputs, constants, start, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        ended.notify_one();
    });
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished)
            break;
        ended.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        if (taken) {
            const std::vector<TChartPoint> fresh = run.TakeNewPoints();
            taken->insert(taken->end(), fresh.begin(), fresh.end());
        }
    }
    EXPECT_TRUE(run.Finished());
    if (taken) {
        const std::vector<TChartPoint> fresh = run.TakeNewPoints();
        taken->insert(taken->end(), fresh.begin(), fresh.end());
    }
    return run.TakeRecord();
}

// The worker gives the bits of the run on the caller's thread, whatever
// precision the thread that starts it has left set.
TEST(BackgroundRun, GivesTheBitsOfTheDirectRun)
{
    TOrbitInputs radius = kDefaults;
    radius.Mode = pmAxisMinusRadius;
    radius.Step = 5.0;
    TOrbitInputs mirrored = kDefaults;
    mirrored.Mode = pmAxisMinusHalfSum;
    mirrored.DriftOn = false;
    mirrored.Step = 0.7;
    TOrbitInputs falling = kDefaults;
    falling.VelocityIncrement = -3000.0;
    for (const TOrbitInputs& inputs : {kDefaults, radius, mirrored, falling}) {
        SCOPED_TRACE(inputs.Mode);
        const TRunRecord direct = RecordRun(inputs);
        SetX87Precision(0x0000); // 24-bit significand, inherited by the worker
        std::vector<TChartPoint> taken;
        const TRunRecord background = RunInBackground(inputs, &taken);
        SetX87Precision(0x0300);
        EXPECT_EQ(background.Outcome, direct.Outcome);
        EXPECT_EQ(background.Message, direct.Message);
        EXPECT_EQ(background.SmoothingAllowed, direct.SmoothingAllowed);
        EXPECT_TRUE(SamePoints(background.Points, direct.Points));
        // What was taken along the way adds up to the whole.
        EXPECT_TRUE(SamePoints(taken, direct.Points));
    }
}

// A stop asked for before the first progress report ends the run at that
// report: the points are those of the whole run up to 65536 steps.
TEST(BackgroundRun, StopsAtTheNextReport)
{
    const TRunConstants constants = MakeRunConstants(true);
    const TInitialState start = InitialState(kDefaults, constants);
    TBackgroundRun run(kDefaults, constants, start);
    run.Stop();
    const TRunRecord stopped = run.TakeRecord();
    EXPECT_EQ(stopped.Outcome, TRunOutcome::Stopped);
    EXPECT_FALSE(stopped.SmoothingAllowed);

    const TRunRecord whole = RecordRun(kDefaults);
    const double stopDay = 65536 * 2.0 / 86400.0;
    std::vector<TChartPoint> prefix;
    for (const TChartPoint& p : whole.Points)
        if (p.X <= stopDay)
            prefix.push_back(p);
    ASSERT_FALSE(prefix.empty());
    EXPECT_TRUE(SamePoints(stopped.Points, prefix));
}

// Leaving a run behind stops it and waits for its thread.
TEST(BackgroundRun, DestroyedWhileRunning)
{
    TOrbitInputs slow = kDefaults;
    slow.Step = 0.01; // about a minute to its end
    const TRunConstants constants = MakeRunConstants(true);
    const TInitialState start = InitialState(slow, constants);
    bool finished = false;
    {
        TBackgroundRun run(slow, constants, start, [&finished] { finished = true; });
    }
    EXPECT_TRUE(finished);
}

} // namespace
