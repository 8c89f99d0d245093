#include "jobs/window_study.h"

#include "jobs/accuracy_run.h"
#include "jobs/study_output.h"
#include "tests/jobs/study_news.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A run of a few hundredths of a second, its companion and reference as quick.
TOrbitInputs QuickInputs()
{
    TOrbitInputs inputs = DefaultInputs(pmHalfSumOfApsides);
    inputs.Step = 50.0;
    return inputs;
}

const std::string kNoThread = "Не удалось запустить поток: ресурс временно недоступен";

// How a refused start fails.
enum class TRefusal { SystemError, UnknownError, OtherThrow };

// Makes the study's threads, numbered from 1 in the order asked for: from
// thread `refusedFrom` on (0: never) the system refuses, as a process at
// its limit does; thread `held` (0: none) waits for Release before its work.
class TThreadScript {
public:
    TThreadScript(int refusedFrom, int held = 0, TRefusal refusal = TRefusal::SystemError)
        : refusedFrom_(refusedFrom), held_(held), refusal_(refusal)
    {
    }

    TThreadStart Start()
    {
        return [this](std::function<void()> work) {
            std::lock_guard<std::mutex> lock(mutex_);
            const int number = ++asked_;
            if (refusedFrom_ != 0 && number >= refusedFrom_) {
                if (refusal_ == TRefusal::UnknownError)
                    throw std::system_error(0, std::generic_category());
                if (refusal_ == TRefusal::OtherThrow)
                    throw 1;
                throw std::system_error(EAGAIN, std::generic_category());
            }
            ++made_;
            return std::thread([this, number, work = std::move(work)] {
                if (number == held_) {
                    std::unique_lock<std::mutex> wait(mutex_);
                    changed_.wait(wait, [this] { return released_; });
                }
                work();
                std::lock_guard<std::mutex> done(mutex_);
                ++ended_;
            });
        };
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Made()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return made_;
    }
    // Threads whose body has returned: those joined, at the least.
    int Ended()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }

private:
    const int refusedFrom_;
    const int held_;
    const TRefusal refusal_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int asked_ = 0;
    int made_ = 0;
    int ended_ = 0;
    bool released_ = false;
};

void Start(TWindowStudy& study, const TOrbitInputs& inputs, const TAccuracyWanted& wanted)
{
    const TRunConstants constants = MakeRunConstants(inputs.DriftOn);
    study.StartRun(inputs, constants, InitialState(inputs, constants), wanted);
}

// Takes the news until the run and every part are handed out.
TRunRecord TakeAll(TWindowStudy& study, TNewsCount& news) { return *TakeAllNews(study, news); }

// Whatever thread the system refuses, the run ends at once as failed in
// words, nothing runs or is left shown as being computed, and every thread
// made has ended by the time the start returns.
TEST(WindowStudy, RefusedThreadEndsTheRunInWords)
{
    struct TCase {
        const char* Name;
        int RefusedFrom;
        TAccuracyWanted Wanted;
        TRefusal Refusal;
    };
    const TCase cases[] = {
        {"the run's", 1, {true, true}, TRefusal::SystemError},
        {"the companion's", 2, {true, true}, TRefusal::SystemError},
        {"the reference's", 3, {true, true}, TRefusal::SystemError},
        {"the reference's, alone beside the run", 2, {false, true}, TRefusal::SystemError},
        {"the companion's, with no error number", 2, {true, true}, TRefusal::UnknownError},
        {"the reference's, by a throw of no known kind", 3, {true, true}, TRefusal::OtherThrow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TThreadScript threads(c.RefusedFrom, 0, c.Refusal);
        TNewsCount news;
        TWindowStudy study(news.Callback(), threads.Start());
        Start(study, QuickInputs(), c.Wanted);
        EXPECT_EQ(threads.Made(), c.RefusedFrom - 1);
        EXPECT_EQ(threads.Ended(), threads.Made());
        EXPECT_EQ(study.Progress().StepError, TAccuracyState::Off);
        EXPECT_EQ(study.Progress().Reference, TAccuracyState::Off);
        EXPECT_FALSE(study.IsAccuracyRunning());
        // Handed out through the same news as any end.
        ASSERT_EQ(news.Count(), 1);
        TStudyNews taken = study.TakeNews();
        ASSERT_TRUE(taken.Run);
        EXPECT_EQ(taken.Run->Outcome, TRunOutcome::Faulted);
        EXPECT_EQ(taken.Run->Message, kNoThread);
        EXPECT_TRUE(taken.Run->Points.empty());
        EXPECT_EQ(RunStatusLine(*taken.Run, ","), "Ошибка: " + kNoThread + ".");
        EXPECT_FALSE(study.IsRunning());
        ASSERT_TRUE(study.Study());
        EXPECT_EQ(AccuracyStatusLine(*study.Study(), study.Progress(), ","), "");
        EXPECT_FALSE(study.TakeNews().Run);
    }
}

// Switched on after the run, parts whose thread the system refuses end at
// once with the reason as their outcome: shown as unknown, never as being
// computed, and the study can start again.
TEST(WindowStudy, RefusedThreadEndsPartsStartedAfterTheRun)
{
    for (const int refusedFrom : {2, 3}) {
        SCOPED_TRACE(refusedFrom);
        TThreadScript threads(refusedFrom);
        TNewsCount news;
        TWindowStudy study(news.Callback(), threads.Start());
        Start(study, QuickInputs(), TAccuracyWanted{});
        const TRunRecord run = TakeAll(study, news);
        ASSERT_EQ(run.Outcome, TRunOutcome::Finished);

        study.SetWanted(TAccuracyWanted{true, true});
        EXPECT_EQ(threads.Ended(), threads.Made());
        news.WaitFor(2);
        EXPECT_TRUE(study.TakeNews().AccuracyChanged);
        EXPECT_FALSE(study.IsAccuracyRunning());
        EXPECT_EQ(study.Progress().StepError, TAccuracyState::Ready);
        EXPECT_EQ(study.Progress().Reference, TAccuracyState::Ready);
        const TStudyRecord& shown = *study.Study();
        const std::string status = AccuracyStatusLine(shown, study.Progress(), ",");
        EXPECT_NE(status.find("погрешность шага неизвестна"), std::string::npos) << status;
        EXPECT_NE(status.find("от физики неизвестна"), std::string::npos) << status;
        EXPECT_EQ(status.find("считается"), std::string::npos) << status;
        EXPECT_NE(shown.Accuracy.Note.find(kNoThread), std::string::npos);
        EXPECT_TRUE(SamePoints(shown.Record.Points, run.Points));
    }
}

// A part that ends after the news was taken is still running until the
// next take, which hands it out; no take hands anything out twice.
TEST(WindowStudy, PartEndingAfterATakeIsHandedOutByTheNext)
{
    TThreadScript threads(0, 2); // the reference's thread waits
    TNewsCount news;
    TWindowStudy study(news.Callback(), threads.Start());
    Start(study, QuickInputs(), TAccuracyWanted{false, true});
    news.WaitFor(1);
    TStudyNews taken = study.TakeNews();
    ASSERT_TRUE(taken.Run);
    EXPECT_FALSE(taken.AccuracyChanged);
    EXPECT_TRUE(study.IsAccuracyRunning());
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Pending);

    // It ends between that take and the check that follows it.
    threads.Release();
    news.WaitFor(2);
    EXPECT_TRUE(study.IsAccuracyRunning());
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Pending);

    taken = study.TakeNews();
    EXPECT_FALSE(taken.Run);
    EXPECT_TRUE(taken.AccuracyChanged);
    EXPECT_FALSE(study.IsAccuracyRunning());
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Ready);
    ASSERT_TRUE(study.Study()->Record.Accuracy);
    EXPECT_TRUE(study.Study()->Record.Accuracy->Reference);
    EXPECT_FALSE(study.TakeNews().AccuracyChanged);
}

// The run and the parts handed out make the record and summary the command
// line makes of the same inputs, bit for bit, the estimate's self-check included.
TEST(WindowStudy, ComposesTheCommandLinesRecord)
{
    for (const TPlotMode mode : {pmHalfSumOfApsides, pmAxisMinusRadius}) {
        SCOPED_TRACE(mode);
        TOrbitInputs inputs = QuickInputs();
        inputs.Mode = mode;
        TNewsCount news;
        TWindowStudy study(news.Callback());
        const TAccuracyWanted wanted{true, true, true};
        Start(study, inputs, wanted);
        const TRunRecord run = TakeAll(study, news);
        const TStudyOptions options{run.SmoothingAllowed, true, true, true};
        const TStudyRecord whole = StudyRecord(RecordRunWithAccuracy(inputs, wanted), options);
        const TStudyRecord& shown = *study.Study();
        EXPECT_EQ(study.Progress().ErrorCheck, TAccuracyState::Ready);
        ASSERT_TRUE(shown.Accuracy.ErrorCheckRatio);
        EXPECT_EQ(StudySummaryRow(1, shown, options), StudySummaryRow(1, whole, options));
        const std::vector<TCurve> shownCurves = StudyCurves(shown, "");
        const std::vector<TCurve> wholeCurves = StudyCurves(whole, "");
        ASSERT_EQ(shownCurves.size(), wholeCurves.size());
        for (std::size_t i = 0; i < shownCurves.size(); ++i) {
            EXPECT_EQ(shownCurves[i].Name, wholeCurves[i].Name);
            EXPECT_TRUE(SamePoints(shownCurves[i].Points, wholeCurves[i].Points));
        }
    }
}

// The run on its worker gives the bits of the run on the caller's thread,
// whatever precision the thread that starts it has left set, and what was
// taken along the way adds up to the whole.
TEST(WindowStudy, RunGivesTheBitsOfTheDirectRun)
{
    TOrbitInputs radius = DefaultInputs(pmAxisMinusRadius);
    radius.Step = 5.0;
    TOrbitInputs mirrored = DefaultInputs(pmAxisMinusHalfSum);
    mirrored.DriftOn = false;
    mirrored.Step = 0.7;
    TOrbitInputs falling = DefaultInputs();
    falling.VelocityIncrement = -3000.0;
    for (const TOrbitInputs& inputs : {DefaultInputs(), radius, mirrored, falling}) {
        SCOPED_TRACE(inputs.Mode);
        const TRunRecord direct = RecordRun(inputs);
        TNewsCount news;
        TWindowStudy study(news.Callback());
        SetX87Precision(0x0000); // 24-bit significand, inherited by the worker
        Start(study, inputs, TAccuracyWanted{});
        SetX87Precision(0x0300);
        std::vector<TChartPoint> taken;
        std::optional<TRunRecord> record;
        while (!record) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::vector<TChartPoint> fresh = study.TakeNewPoints();
            taken.insert(taken.end(), fresh.begin(), fresh.end());
            record = study.TakeNews().Run;
        }
        EXPECT_EQ(record->Outcome, direct.Outcome);
        EXPECT_EQ(record->Message, direct.Message);
        EXPECT_EQ(record->SmoothingAllowed, direct.SmoothingAllowed);
        EXPECT_TRUE(SamePoints(record->Points, direct.Points));
        EXPECT_TRUE(SamePoints(taken, direct.Points));
        EXPECT_FALSE(study.IsRunning());
    }
}

// A stop asked for at once ends the run at its first progress report: the
// points are those of the whole run up to 65536 steps, and its parts stop
// and are dropped with it.
TEST(WindowStudy, StopEndsTheRunAtItsNextReport)
{
    TNewsCount news;
    TWindowStudy study(news.Callback());
    Start(study, DefaultInputs(), TAccuracyWanted{true, true});
    const TStudyNews stopped = study.StopRun();
    ASSERT_TRUE(stopped.Run);
    EXPECT_EQ(stopped.Run->Outcome, TRunOutcome::Stopped);
    EXPECT_FALSE(stopped.Run->SmoothingAllowed);
    EXPECT_FALSE(study.IsRunning());
    EXPECT_FALSE(study.IsAccuracyRunning());
    EXPECT_EQ(study.Progress().StepError, TAccuracyState::Off);
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Off);
    EXPECT_FALSE(study.Study()->Record.Accuracy);

    const TRunRecord whole = RecordRun(DefaultInputs());
    const double stopDay = 65536 * 2.0 / 86400.0;
    std::vector<TChartPoint> prefix;
    for (const TChartPoint& p : whole.Points)
        if (p.X <= stopDay)
            prefix.push_back(p);
    ASSERT_FALSE(prefix.empty());
    EXPECT_TRUE(SamePoints(stopped.Run->Points, prefix));
}

// After the run, a stop ends the companion (shown as stopped) while the
// reference ends as it would; switched off, a part is forgotten, and
// switched on again it is computed anew.
TEST(WindowStudy, StopAndSwitchOffAfterTheRun)
{
    // The companion's thread (the second made) waits until released, so it
    // is still under way when the run and the reference have ended.
    TThreadScript threads(0, 2);
    TNewsCount news;
    TWindowStudy study(news.Callback(), threads.Start());
    Start(study, DefaultInputs(), TAccuracyWanted{true, true});
    std::optional<TRunRecord> run;
    for (int seen = 1; !run || study.Progress().Reference != TAccuracyState::Ready; ++seen) {
        news.WaitFor(seen);
        if (TStudyNews taken = study.TakeNews(); taken.Run)
            run = std::move(taken.Run);
    }
    ASSERT_TRUE(study.IsAccuracyRunning());
    EXPECT_EQ(AccuracyStatusLine(*study.Study(), study.Progress(), ",").rfind("погрешность шага считается…", 0), 0u);

    // Released, the companion needs about 0.6 s; the stop comes at once.
    threads.Release();
    study.StopAccuracy();
    EXPECT_FALSE(study.IsAccuracyRunning());
    EXPECT_EQ(study.Progress().StepError, TAccuracyState::Stopped);
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Ready);
    EXPECT_FALSE(study.Study()->Record.Accuracy->StepError);
    EXPECT_TRUE(study.Study()->Record.Accuracy->Reference);

    study.SetWanted(TAccuracyWanted{true, false});
    EXPECT_EQ(study.Progress().Reference, TAccuracyState::Off);
    EXPECT_EQ(study.Progress().StepError, TAccuracyState::Pending);
    EXPECT_FALSE(study.Study()->Record.Accuracy);
    TakeAll(study, news);
    EXPECT_EQ(study.Progress().StepError, TAccuracyState::Ready);
    EXPECT_TRUE(study.Study()->Record.Accuracy->StepError);
    EXPECT_FALSE(study.Study()->Record.Accuracy->Reference);
}

// Left behind while everything runs, the study stops it and waits for its
// threads.
TEST(WindowStudy, DestroyedWhileRunning)
{
    TOrbitInputs slow = DefaultInputs();
    slow.Step = 0.01; // about a minute to its end
    TThreadScript threads(0);
    {
        TNewsCount news;
        TWindowStudy study(news.Callback(), threads.Start());
        Start(study, slow, TAccuracyWanted{true, true});
        EXPECT_EQ(threads.Made(), 3);
    }
    EXPECT_EQ(threads.Ended(), 3);
}

} // namespace
