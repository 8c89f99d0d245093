#include "jobs/window_study.h"

#include "jobs/accuracy_run.h"
#include "jobs/thread_start.h"
#include "text/system_reason.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <new>
#include <utility>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

using TPartResult = TWindowStudy::TPartResult;

TPartResult CompanionPart(const TOrbitInputs& inputs, const std::atomic<bool>& stop)
{
    TPartResult result;
    // The callback ignores the value it is given and returns false once the owner has set the stop
    // flag.
    result.Run = CompanionRecord(inputs, [&stop](double) { return !stop.load(); });
    return result;
}

// The self-check's run at dt/4: four times the run's own length.
TPartResult ErrorCheckPart(const TOrbitInputs& inputs, const std::atomic<bool>& stop)
{
    TPartResult result;
    result.Run = ErrorCheckRecord(inputs, [&stop](double) { return !stop.load(); });
    return result;
}

// A few hundredths of a second: it ends by itself, unstopped.
TPartResult ReferencePart(const TOrbitInputs& inputs, const std::atomic<bool>&)
{
    const auto began = std::chrono::steady_clock::now();
    TPartResult result;
    result.Reference = RunReference(ReferenceInputsOf(inputs));
    result.Seconds = SecondsSince(began);
    return result;
}

// The kinds of part, in the order of the owner's parts; a new kind is one
// more entry here and its place in Compose.
enum class TPartKind { StepError, Reference, ErrorCheck };

// Member pointers let one loop over k read the wish, write the state and start the job of any
// kind. The same k indexes parts_, and Compose turns a TPartKind into that index by a cast, so the
// enum and the table must keep the same order.
struct TPartKindEntry {
    TPartKind Kind;
    bool TAccuracyWanted::*Wanted;
    TAccuracyState TAccuracyProgress::*State;
    TPartResult (*Job)(const TOrbitInputs& inputs, const std::atomic<bool>& stop);
};

const TPartKindEntry kPartKinds[] = {
    {TPartKind::StepError, &TAccuracyWanted::StepError, &TAccuracyProgress::StepError, CompanionPart},
    {TPartKind::Reference, &TAccuracyWanted::Reference, &TAccuracyProgress::Reference, ReferencePart},
    {TPartKind::ErrorCheck, &TAccuracyWanted::ErrorCheck, &TAccuracyProgress::ErrorCheck, ErrorCheckPart},
};

constexpr std::size_t kPartCount = sizeof(kPartKinds) / sizeof(kPartKinds[0]);

// What a part that could not start or ran out of memory gives: its run, or
// its reference, ended with `why`.
TPartResult FailedPart(const TOrbitInputs& inputs, const std::string& why)
{
    TPartResult result;
    result.Run.Inputs = inputs;
    result.Run.Outcome = TRunOutcome::Faulted;
    result.Run.Message = why;
    result.Reference.Outcome = TReferenceOutcome::Refused;
    result.Reference.Message = why;
    return result;
}

} // namespace

// std::thread reports a refusal as std::system_error, the one exception StartJobs catches, so any
// other start function has to do the same.
std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

TWindowStudy::TWindowStudy(std::function<void()> news, TThreadStart start)
    : news_(std::move(news)), start_(std::move(start)), parts_(kPartCount)
{
}

// The threads hold raw pointers into run_ and parts_, so Drop must join them before the members
// go.
TWindowStudy::~TWindowStudy() { Drop(); }

// Each job's thread waits at a gate until every thread is made; when one
// cannot be made, those made leave without their work. Empty when all
// started, else why not, in words.
std::string TWindowStudy::StartJobs(std::vector<TJob> jobs)
{
    struct TGate {
        std::mutex Mutex;
        std::condition_variable Opened;
        bool Open = false;
        bool Go = false;
    };
    std::shared_ptr<TGate> gate;
    std::vector<std::unique_ptr<TWorker>> made;
    std::exception_ptr refusal;
    // Whatever a start throws (a refusal, too little memory for a thread,
    // a worker or the list), no thread made may be dropped unjoined.
    try {
        gate = std::make_shared<TGate>();
        made.reserve(jobs.size());
        for (TJob& job : jobs) {
            made.push_back(std::make_unique<TWorker>());
            TWorker* const own = made.back().get();
            own->Thread = start_([gate, own, work = std::move(job.Work), news = news_] {
                {
                    std::unique_lock<std::mutex> lock(gate->Mutex);
                    gate->Opened.wait(lock, [&gate] { return gate->Open; });
                    if (!gate->Go)
                        return;
                }
                work(own->Stop);
                own->Ended.store(true);
                news();
            });
        }
    } catch (...) {
        refusal = std::current_exception();
    }
    if (gate) {
        {
            std::lock_guard<std::mutex> lock(gate->Mutex);
            gate->Open = true;
            gate->Go = !refusal;
        }
        gate->Opened.notify_all();
    }
    if (refusal) {
        for (const std::unique_ptr<TWorker>& worker : made)
            if (worker->Thread.joinable())
                worker->Thread.join();
        return FailedThreadStartText(refusal);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i)
        *jobs[i].Worker = std::move(made[i]);
    return {};
}

std::vector<TWindowStudy::TJob> TWindowStudy::PartJobs(const TOrbitInputs& inputs, const TAccuracyWanted& wanted)
{
    std::vector<TJob> jobs;
    for (std::size_t k = 0; k < kPartCount; ++k) {
        if (!(wanted.*kPartKinds[k].Wanted))
            continue;
        TPart* const part = &parts_[k];
        const auto job = kPartKinds[k].Job;
        jobs.push_back({&part->Worker, [part, job, inputs](const std::atomic<bool>& stop) {
                            // Nothing may leave a worker: out of memory is the part's outcome.
                            try {
                                part->Result = job(inputs, stop);
                            } catch (const std::bad_alloc&) {
                                part->Result = FailedPart(inputs, SystemReason(ENOMEM));
                            }
                        }});
    }
    return jobs;
}

void TWindowStudy::StartRun(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                            const TAccuracyWanted& wanted)
{
    Drop();
    auto run = std::make_unique<TRun>();
    run->Record.Inputs = inputs;
    TRun* const own = run.get();
    std::vector<TJob> jobs{{&own->Worker, [own, constants, start](const std::atomic<bool>& stop) {
                                const auto began = std::chrono::steady_clock::now();
                                TRunRecord& record = own->Record;
                                // Nothing may leave a worker: out of memory is the run's outcome,
                                // with the points found before it.
                                try {
                                    record.StartRadius = start.State.Radius;
                                    const TRunEnd end = RunFromStartToEnd(
                                        record.Inputs, constants, start, own->Points,
                                        [&](double share) {
                                            own->Share.store(share);
                                            return !stop.load();
                                        },
                                        &record.Located);
                                    record.Outcome = end.Outcome;
                                    record.Message = end.Message;
                                    record.SmoothingAllowed = end.SmoothingAllowed;
                                } catch (const std::bad_alloc&) {
                                    record.Outcome = TRunOutcome::Faulted;
                                    record.Message = SystemReason(ENOMEM);
                                    record.SmoothingAllowed = false;
                                }
                                record.Seconds = SecondsSince(began);
                                if (record.Outcome == TRunOutcome::Finished)
                                    own->Share.store(1.0);
                            }}};
    for (TJob& job : PartJobs(inputs, wanted))
        jobs.push_back(std::move(job));
    const std::string failure = StartJobs(std::move(jobs));
    run_ = std::move(run);
    runInputs_ = inputs;
    if (!failure.empty()) {
        // Nothing runs: the run has ended, failed, and no part is computed.
        run_->Worker = std::make_unique<TWorker>();
        run_->Record.Outcome = TRunOutcome::Faulted;
        run_->Record.Message = failure;
        run_->Worker->Ended.store(true);
        news_();
        return;
    }
    for (std::size_t k = 0; k < kPartCount; ++k)
        if (wanted.*kPartKinds[k].Wanted)
            progress_.*kPartKinds[k].State = TAccuracyState::Pending;
}

// Parts started after their run: a thread that cannot be made ends each of
// them at once with the reason as its outcome.
void TWindowStudy::StartParts(const TOrbitInputs& inputs, const TAccuracyWanted& wanted)
{
    const std::string failure = StartJobs(PartJobs(inputs, wanted));
    for (std::size_t k = 0; k < kPartCount; ++k) {
        if (!(wanted.*kPartKinds[k].Wanted))
            continue;
        progress_.*kPartKinds[k].State = TAccuracyState::Pending;
        if (!failure.empty()) {
            TPart& part = parts_[k];
            part.Result = FailedPart(inputs, failure);
            part.Worker = std::make_unique<TWorker>();
            part.Worker->Ended.store(true);
        }
    }
    if (!failure.empty())
        news_();
}

// Stays true after the thread has ended, until TakeRun hands the run out or Drop discards it.
bool TWindowStudy::IsRunning() const { return run_ != nullptr; }

bool TWindowStudy::IsAccuracyRunning() const
{
    // A part keeps its worker until it is collected, so one that has ended but was not yet taken
    // still counts.
    for (const TPart& part : parts_)
        if (part.Worker)
            return true;
    return false;
}

double TWindowStudy::Share() const { return run_ ? run_->Share.load() : 0.0; }

std::vector<TChartPoint> TWindowStudy::TakeNewPoints() { return run_ ? run_->Points.TakeNew() : std::vector<TChartPoint>(); }

std::optional<TRunRecord> TWindowStudy::TakeRun()
{
    if (!run_ || !run_->Worker->Ended.load())
        return std::nullopt;
    // Ended is set before the thread calls news, so this join can wait for that call to return;
    // news must therefore not wait for the thread that calls here.
    if (run_->Worker->Thread.joinable())
        run_->Worker->Thread.join();
    TRunRecord record = std::move(run_->Record);
    record.Points = run_->Points.All();
    run_.reset();
    // Beside a run cut short or failed there is nothing whole to compare.
    if (record.Outcome != TRunOutcome::Finished)
        DropParts();
    lastRun_ = record;
    return record;
}

// The ended parts, each handed out here once: whether any was.
bool TWindowStudy::TakeParts()
{
    bool taken = false;
    for (std::size_t k = 0; k < kPartCount; ++k) {
        TPart& part = parts_[k];
        if (!part.Worker || !part.Worker->Ended.load())
            continue;
        if (part.Worker->Thread.joinable())
            part.Worker->Thread.join();
        part.Worker.reset();
        TAccuracyState& state = progress_.*kPartKinds[k].State;
        // A stopped part puts nothing in Held, so Compose leaves it out. Having neither Held nor
        // Worker, it can be started again by a later SetWanted.
        if (part.Result.Run.Outcome == TRunOutcome::Stopped) {
            state = TAccuracyState::Stopped;
        } else {
            part.Held = std::move(part.Result);
            state = TAccuracyState::Ready;
        }
        part.Result = TPartResult{};
        taken = true;
    }
    return taken;
}

TStudyNews TWindowStudy::TakeNews()
{
    TStudyNews news;
    // The run goes first: if it did not finish, TakeRun drops the parts before TakeParts could
    // hand them out.
    news.Run = TakeRun();
    // Parts that ended before the run are shown with it.
    news.AccuracyChanged = TakeParts();
    if (news.Run || news.AccuracyChanged)
        Compose();
    return news;
}

TStudyNews TWindowStudy::StopRun()
{
    if (run_) {
        run_->Worker->Stop.store(true);
        // Some milliseconds, to the run's next progress report.
        if (run_->Worker->Thread.joinable())
            run_->Worker->Thread.join();
    }
    // After the join Ended is set, so this takes the run. It may still come out as Finished if it
    // reached its end before seeing the flag.
    return TakeNews();
}

void TWindowStudy::StopAccuracy()
{
    // All flags are set before the first join, so the parts wind down side by side and the wait is
    // that of the slowest, not the sum.
    for (TPart& part : parts_)
        if (part.Worker)
            part.Worker->Stop.store(true);
    // The few milliseconds to the companion's next report and the reference's end.
    for (TPart& part : parts_)
        if (part.Worker && part.Worker->Thread.joinable())
            part.Worker->Thread.join();
    TakeParts();
    Compose();
}

void TWindowStudy::SetWanted(const TAccuracyWanted& wanted)
{
    TAccuracyWanted missing;
    bool anyMissing = false;
    for (std::size_t k = 0; k < kPartCount; ++k) {
        TPart& part = parts_[k];
        if (!(wanted.*kPartKinds[k].Wanted)) {
            if (part.Worker) {
                // The thread writes part.Result, so it is stopped and joined before the result is
                // cleared.
                part.Worker->Stop.store(true);
                if (part.Worker->Thread.joinable())
                    part.Worker->Thread.join();
                part.Worker.reset();
                part.Result = TPartResult{};
            }
            part.Held.reset();
            // A part already held or under way is left alone, so repeating the same wishes
            // computes nothing twice.
            progress_.*kPartKinds[k].State = TAccuracyState::Off;
        } else if (!part.Held && !part.Worker) {
            missing.*kPartKinds[k].Wanted = true;
            anyMissing = true;
        }
    }
    // Switched on after a run, a part is computed for the run on the chart.
    if (anyMissing && run_)
        StartParts(runInputs_, missing);
    else if (anyMissing && lastRun_ && lastRun_->Outcome == TRunOutcome::Finished)
        StartParts(lastRun_->Inputs, missing);
    Compose();
}

void TWindowStudy::DropParts()
{
    for (TPart& part : parts_)
        if (part.Worker)
            part.Worker->Stop.store(true);
    for (TPart& part : parts_) {
        if (part.Worker && part.Worker->Thread.joinable())
            part.Worker->Thread.join();
        part = TPart{};
    }
    progress_ = TAccuracyProgress{};
}

void TWindowStudy::Drop()
{
    if (run_) {
        run_->Worker->Stop.store(true);
        if (run_->Worker->Thread.joinable())
            run_->Worker->Thread.join();
        run_.reset();
    }
    DropParts();
    lastRun_.reset();
    study_.reset();
}

// The last run with the parts held beside it, through the command line's
// AccuracyBeside and StudyRecord; the reference only beside a run that
// reached its end.
void TWindowStudy::Compose()
{
    study_.reset();
    if (!lastRun_ || run_)
        return;
    const auto held = [this](TPartKind kind) -> const TPartResult* {
        const std::optional<TPartResult>& part = parts_[static_cast<std::size_t>(kind)].Held;
        return part ? &*part : nullptr;
    };
    const TPartResult* const companion = held(TPartKind::StepError);
    const TPartResult* const reference =
        lastRun_->Outcome == TRunOutcome::Finished ? held(TPartKind::Reference) : nullptr;
    // The check's ratios need the companion's run between the two.
    const TPartResult* const check = companion ? held(TPartKind::ErrorCheck) : nullptr;
    TRunRecord shown = *lastRun_;
    if (companion || reference)
        shown.Accuracy = std::make_shared<TRunAccuracy>(
            AccuracyBeside(shown, companion ? &companion->Run : nullptr, reference ? &reference->Reference : nullptr,
                           reference ? reference->Seconds : 0.0, check ? &check->Run : nullptr));
    study_ = StudyRecord(std::move(shown), TStudyOptions{lastRun_->SmoothingAllowed, companion != nullptr,
                                                         reference != nullptr, check != nullptr});
}

int TWindowStudy::TSharedPoints::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Count();
}

void TWindowStudy::TSharedPoints::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    points_.Clear();
    // Without this reset TakeNew would start past the end of the emptied list.
    taken_ = 0;
}

void TWindowStudy::TSharedPoints::Append(double x, double y)
{
    // The run's thread appends while the owner reads. Each method locks for its own call only, so
    // Count followed by X is two separate steps.
    std::lock_guard<std::mutex> lock(mutex_);
    points_.Append(x, y);
}

double TWindowStudy::TSharedPoints::X(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.X(index);
}

double TWindowStudy::TSharedPoints::Y(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Y(index);
}

// A run finds its points in time order: those not yet taken are at the end.
std::vector<TChartPoint> TWindowStudy::TSharedPoints::TakeNew()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<TChartPoint>& points = points_.Points();
    // With taken_ at 3 and five points stored, this copies those at 3 and 4 and taken_ becomes 5;
    // a call with nothing new gives an empty vector.
    std::vector<TChartPoint> fresh(points.begin() + static_cast<std::ptrdiff_t>(taken_), points.end());
    taken_ = points.size();
    return fresh;
}

std::vector<TChartPoint> TWindowStudy::TSharedPoints::All() const
{
    // Leaves taken_ alone and includes the points TakeNew already gave out, so TakeRun gets the
    // whole run.
    std::lock_guard<std::mutex> lock(mutex_);
    return points_.Points();
}
