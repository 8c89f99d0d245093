/*
 * Runs up to two computations on threads of their own and hands each result over once. A worker
 * writes its result member first and sets its atomic ended flag afterwards; the taking methods
 * check that flag, join the thread and only then move the result out. The taken flags are plain
 * bools, so the taking calls belong on one thread.
 */
#include "jobs/background_accuracy.h"

#include "jobs/accuracy_run.h"

#include <chrono>
#include <utility>

TBackgroundAccuracy::TBackgroundAccuracy(const TOrbitInputs& inputs, const TAccuracyWanted& wanted,
                                         std::function<void()> ended)
    : inputs_(inputs), ended_(std::move(ended))
{
    // A part not asked for counts as ended and taken from the outset: with only Reference wanted,
    // Finished depends on referenceEnded_ alone and TakeCompanion gives nullopt.
    companionEnded_.store(!wanted.StepError);
    referenceEnded_.store(!wanted.Reference);
    companionTaken_ = !wanted.StepError;
    referenceTaken_ = !wanted.Reference;
    // Each worker starts last for its part, so that it sees every member constructed.
    if (wanted.StepError)
        Start(companionWorker_, [this] {
            companion_ = CompanionRecord(inputs_, [this](double) { return !stopRequested_.load(); });
            companionEnded_.store(true);
        });
    if (wanted.Reference)
        Start(referenceWorker_, [this] {
            const auto began = std::chrono::steady_clock::now();
            reference_ = RunReference(ReferenceInputsOf(inputs_));
            referenceSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            referenceEnded_.store(true);
        });
}

TBackgroundAccuracy::~TBackgroundAccuracy()
{
    // The request comes before the join, which would otherwise last as long as the companion's
    // whole run.
    Stop();
    Wait();
}

void TBackgroundAccuracy::Start(std::thread& worker, const std::function<void()>& work)
{
    worker = std::thread([this, work] {
        work();
        if (ended_)
            ended_();
    });
}

void TBackgroundAccuracy::Wait()
{
    for (std::thread* worker : {&companionWorker_, &referenceWorker_})
        if (worker->joinable())
            worker->join();
}

void TBackgroundAccuracy::Stop() { stopRequested_.store(true); }

bool TBackgroundAccuracy::Finished() const { return companionEnded_.load() && referenceEnded_.load(); }

std::optional<TRunRecord> TBackgroundAccuracy::TakeCompanion()
{
    if (companionTaken_ || !companionEnded_.load())
        return std::nullopt;
    companionTaken_ = true;
    // The ended flag is set before ended_ is called, so this join may still wait for that callback
    // to return.
    if (companionWorker_.joinable())
        companionWorker_.join();
    return std::move(companion_);
}

std::optional<TReferenceResult> TBackgroundAccuracy::TakeReference(double* seconds)
{
    if (referenceTaken_ || !referenceEnded_.load())
        return std::nullopt;
    referenceTaken_ = true;
    if (referenceWorker_.joinable())
        referenceWorker_.join();
    if (seconds)
        *seconds = referenceSeconds_;
    return std::move(reference_);
}
