// Out of memory on a worker of the window's study, or when a thread is
// made: the run, the part or the series ends as failed in words, the
// process goes on. Its own program, since it replaces the global
// allocation functions.

#include "jobs/window_study.h"

#include "jobs/background_series.h"

#include "tests/jobs/study_news.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace {

// Set on a thread: its next allocation fails, once.
thread_local bool failNextAllocation = false;

} // namespace

void* operator new(std::size_t size)
{
    if (failNextAllocation) {
        failNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// The library's temporary buffers (std::stable_sort's) come from the
// non-throwing form and go back through the plain delete below: both malloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// The pair of the malloc above, which GCC cannot see through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

const std::string kNoMemory = "не хватает памяти";

// Threads numbered from 1 in the order asked for; thread `failing` finds
// its first allocation refused.
TThreadStart FailingOn(int failing)
{
    auto asked = std::make_shared<int>(0);
    return [asked, failing](std::function<void()> work) {
        const bool fails = ++*asked == failing;
        return std::thread([fails, work = std::move(work)] {
            failNextAllocation = fails;
            work();
        });
    };
}

TEST(WindowStudyMemory, AllocationRefusedOnAWorkerEndsItsPartInWords)
{
    TOrbitInputs inputs = DefaultInputs(pmHalfSumOfApsides);
    inputs.Step = 50.0;
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    const struct {
        int Failing; // 1: the run's thread, 2: the companion's
        TRunOutcome Run;
    } cases[] = {{1, TRunOutcome::Faulted}, {2, TRunOutcome::Finished}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Failing);
        TNewsCount news;
        TWindowStudy study(news.Callback(), FailingOn(c.Failing));
        study.StartRun(inputs, constants, InitialState(inputs, constants), TAccuracyWanted{true, false, false});
        const std::optional<TRunRecord> run = TakeAllNews(study, news);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Outcome, c.Run);
        if (c.Run == TRunOutcome::Faulted) {
            EXPECT_EQ(run->Message, kNoMemory);
        } else {
            ASSERT_TRUE(study.Study());
            EXPECT_NE(study.Study()->Accuracy.Note.find("прогон с половинным шагом: сбой: " + kNoMemory),
                      std::string::npos)
                << study.Study()->Accuracy.Note;
        }
    }
}

// Threads numbered from 1 in the order asked for; making thread `failing`
// finds its first allocation refused (the thread's own state).
TThreadStart FailingToMake(int failing)
{
    auto asked = std::make_shared<int>(0);
    return [asked, failing](std::function<void()> work) {
        failNextAllocation = ++*asked == failing;
        std::thread made(std::move(work));
        failNextAllocation = false;
        return made;
    };
}

// Too little memory to make a thread, beside threads already made: the
// run ends as failed in words and every thread made is joined, no abort.
TEST(WindowStudyMemory, AllocationRefusedMakingAThreadEndsTheRunInWords)
{
    TOrbitInputs inputs = DefaultInputs(pmHalfSumOfApsides);
    inputs.Step = 50.0;
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    for (const int failing : {1, 2, 3}) {
        SCOPED_TRACE(failing);
        TNewsCount news;
        TWindowStudy study(news.Callback(), FailingToMake(failing));
        study.StartRun(inputs, constants, InitialState(inputs, constants), TAccuracyWanted{true, true, false});
        const std::optional<TRunRecord> run = TakeAllNews(study, news);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->Outcome, TRunOutcome::Faulted);
        EXPECT_EQ(run->Message, "Не удалось запустить поток: " + kNoMemory);
        EXPECT_FALSE(study.IsAccuracyRunning());
    }
}

// Too little memory for what the series' thread takes with it: the series
// ends at once in words, on the calling thread, and nothing runs.
TEST(BackgroundSeriesMemory, AllocationRefusedStartingTheSeriesEndsItInWords)
{
    TSweep sweep;
    sweep.Base = TOrbitInputs{0.005, 50.0, 1.57, 0.0, true, pmHalfSumOfApsides};
    sweep.Axes.push_back(TSweepAxis{TSweepInput::Angle, 0.0, 6.0, 4});
    int delivered = 0;
    int ended = 0;
    std::string failure;
    const TBackgroundSeries::TDelivered deliver = [&delivered](std::size_t, TRunRecord&&) { ++delivered; };
    const TBackgroundSeries::TEnded end = [&](const std::string& why) {
        ++ended;
        failure = why;
    };
    failNextAllocation = true;
    {
        const TBackgroundSeries series(sweep, 1, deliver, end);
        failNextAllocation = false;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(failure, "Не удалось запустить поток: " + kNoMemory);
    EXPECT_EQ(delivered, 0);
}

} // namespace
