#pragma once

// What tells how true a run is, made beside it on workers of their own: the
// companion run at dt/2 and the physical reference. Each part is handed out
// once it has ended, so the reference, which is quick, need not wait for the
// companion.

#include "jobs/accuracy_record.h"
#include "jobs/run_record.h"
#include "physics/reference.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class TBackgroundAccuracy {
public:
    // Starts the parts `wanted` asks for at once, for a run of `inputs`.
    // `ended` is called on a worker thread as its last act, once per part;
    // it may only hand the news on, never wait for this object.
    TBackgroundAccuracy(const TOrbitInputs& inputs, const TAccuracyWanted& wanted, std::function<void()> ended = {});
    // Stops the companion if it still goes on, and waits for both workers.
    ~TBackgroundAccuracy();
    TBackgroundAccuracy(const TBackgroundAccuracy&) = delete;
    TBackgroundAccuracy& operator=(const TBackgroundAccuracy&) = delete;

    // Asks the companion to stop at its next progress report; the reference,
    // a few hundredths of a second long, ends by itself.
    void Stop();

    // Waits for both parts to end; after Stop, some milliseconds.
    void Wait();

    // Whether every part asked for has ended.
    bool Finished() const;

    // The companion's record once it has ended, the first time asked; else none.
    std::optional<TRunRecord> TakeCompanion();

    // The reference and its wall time once it has ended, the first time asked; else none.
    std::optional<TReferenceResult> TakeReference(double* seconds);

private:
    void Start(std::thread& worker, const std::function<void()>& work);

    TOrbitInputs inputs_;
    std::function<void()> ended_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> companionEnded_{false};
    std::atomic<bool> referenceEnded_{false};
    bool companionTaken_ = false;
    bool referenceTaken_ = false;
    TRunRecord companion_;
    TReferenceResult reference_;
    double referenceSeconds_ = 0.0;
    std::thread companionWorker_;
    std::thread referenceWorker_;
};
