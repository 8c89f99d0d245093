#include "jobs/run_pool.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const TOrbitInputs kDefaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};

// A 200-s step takes 11,815 steps: a run of a few milliseconds.
TOrbitInputs Quick(double startAngle)
{
    TOrbitInputs inputs = kDefaults;
    inputs.Step = 200.0;
    inputs.StartAngle = startAngle;
    return inputs;
}

bool SameRecord(const TRunRecord& a, const TRunRecord& b)
{
    return a.Outcome == b.Outcome && a.Message == b.Message && a.SmoothingAllowed == b.SmoothingAllowed &&
           SamePoints(a.Points, b.Points);
}

// Mixed runs: every fifth long enough (20-s step) to end after later ones,
// a fault (e = 1) and a refused step among them.
TOrbitInputs Mixed(std::size_t index)
{
    TOrbitInputs inputs = Quick(0.1 * static_cast<double>(index));
    if (index % 5 == 0)
        inputs.Step = 20.0;
    if (index == 7)
        inputs.Eccentricity = 1.0;
    if (index == 11)
        inputs.Step = 0.0;
    if (index % 3 == 0)
        inputs.Mode = pmAxisMinusRadius;
    return inputs;
}

struct TDelivered {
    std::vector<std::size_t> Indices;
    std::vector<TRunRecord> Records;
};

TDelivered RunMixed(std::size_t first, std::size_t last, const TPoolSettings& settings, bool* allRan = nullptr)
{
    TDelivered delivered;
    const std::atomic<bool> stop{false};
    const bool ran = RunPool(first, last, Mixed, settings,
                             [&](std::size_t index, TRunRecord&& record) {
                                 delivered.Indices.push_back(index);
                                 delivered.Records.push_back(std::move(record));
                             },
                             stop);
    if (allRan)
        *allRan = ran;
    return delivered;
}

// Whatever thread ran it, and whatever the caller's floating-point settings
// (a 24-bit significand here, which new threads inherit), each record is
// the one a plain run on a normal thread makes.
TEST(RunPool, DeliversInIndexOrderTheRecordsOfPlainRuns)
{
    std::vector<TRunRecord> plain;
    for (std::size_t index = 3; index < 43; ++index)
        plain.push_back(RecordRun(Mixed(index)));

    SetX87Precision(0x0000);
    bool allRan = false;
    const TDelivered delivered = RunMixed(3, 43, TPoolSettings{8, TDeliveryOrder::Index, 0}, &allRan);
    SetX87Precision(0x0300);

    EXPECT_TRUE(allRan);
    ASSERT_EQ(delivered.Indices.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        SCOPED_TRACE(k + 3);
        EXPECT_EQ(delivered.Indices[k], k + 3);
        EXPECT_TRUE(SameRecord(delivered.Records[k], plain[k]));
    }
    EXPECT_EQ(delivered.Records[7 - 3].Outcome, TRunOutcome::Faulted);
    EXPECT_EQ(delivered.Records[11 - 3].Outcome, TRunOutcome::Refused);
}

TEST(RunPool, DeliversEveryRunOnceInCompletionOrder)
{
    const TDelivered delivered = RunMixed(0, 40, TPoolSettings{6, TDeliveryOrder::Completion, 0});
    std::vector<std::size_t> sorted = delivered.Indices;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 40u);
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_EQ(sorted[k], k);
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_TRUE(SameRecord(delivered.Records[k], RecordRun(Mixed(delivered.Indices[k])))) << delivered.Indices[k];
}

TEST(RunPool, NoRunsGiveNothing)
{
    EXPECT_TRUE(RunMixed(5, 5, TPoolSettings{4, TDeliveryOrder::Index, 0}).Indices.empty());
}

// While the first run goes on, the others may run only as far as the
// window: no more than Window runs are handed out and undelivered.
TEST(RunPool, RunsNoFurtherAheadThanTheWindow)
{
    std::atomic<bool> firstDelivered{false};
    std::atomic<std::size_t> furthestBefore{0};
    const std::atomic<bool> stop{false};
    RunPool(0, 30,
            [&](std::size_t index) {
                std::size_t seen = furthestBefore.load();
                while (!firstDelivered.load() && seen < index && !furthestBefore.compare_exchange_weak(seen, index)) {
                }
                // Run 0 waits until the others have gone as far as the window
                // lets them (2 s at most, whatever the machine's load), so
                // that its delivery cannot come first by chance.
                for (int waited = 0; index == 0 && furthestBefore.load() < 4 && waited < 2000; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Quick(0.0);
            },
            TPoolSettings{3, TDeliveryOrder::Index, 5},
            [&](std::size_t index, TRunRecord&&) {
                if (index == 0)
                    firstDelivered.store(true);
            },
            stop);
    EXPECT_EQ(furthestBefore.load(), 4u);
}

// A stop set while run 2 goes on ends it at its next progress report; no
// run starts after it, and what ran is delivered.
TEST(RunPool, StopsAtTheNextProgressReport)
{
    std::atomic<bool> stop{false};
    std::vector<std::size_t> indices;
    std::vector<TRunOutcome> outcomes;
    const bool allRan = RunPool(0, 10,
                                [&](std::size_t index) {
                                    if (index == 2)
                                        stop.store(true);
                                    return index == 2 ? kDefaults : Quick(0.0);
                                },
                                TPoolSettings{1, TDeliveryOrder::Index, 0},
                                [&](std::size_t index, TRunRecord&& record) {
                                    indices.push_back(index);
                                    outcomes.push_back(record.Outcome);
                                },
                                stop);
    EXPECT_FALSE(allRan);
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(outcomes,
              (std::vector<TRunOutcome>{TRunOutcome::Finished, TRunOutcome::Finished, TRunOutcome::Stopped}));

    indices.clear();
    EXPECT_FALSE(RunPool(0, 10, Mixed, TPoolSettings{4, TDeliveryOrder::Index, 0},
                         [&](std::size_t index, TRunRecord&&) { indices.push_back(index); }, stop));
    EXPECT_TRUE(indices.empty());
}

// A failure of the sink or of the inputs ends the pool and comes back to the caller.
TEST(RunPool, PassesOnAFailureOnceTheThreadsHaveEnded)
{
    const std::atomic<bool> stop{false};
    std::size_t delivered = 0;
    EXPECT_THROW(RunPool(0, 200, Mixed, TPoolSettings{4, TDeliveryOrder::Index, 0},
                         [&](std::size_t index, TRunRecord&&) {
                             ++delivered;
                             if (index == 3)
                                 throw std::runtime_error("disk full");
                         },
                         stop),
                 std::runtime_error);
    EXPECT_EQ(delivered, 4u);

    EXPECT_THROW(RunPool(0, 200,
                         [](std::size_t index) {
                             if (index == 50)
                                 throw std::invalid_argument("no such run");
                             return Quick(0.0);
                         },
                         TPoolSettings{4, TDeliveryOrder::Completion, 0}, [](std::size_t, TRunRecord&&) {}, stop),
                 std::invalid_argument);
}

} // namespace
