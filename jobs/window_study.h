#pragma once

// A window's study: one run on a worker thread of its own, with the parts
// that tell how true it is (the companion at dt/2, the physical reference,
// the self-check's run at dt/4) each on a worker of its own beside it. This
// object starts and stops them, hands each end out exactly once, and
// composes the study record as the command line does. All its calls come
// from one thread (the window's); only the workers run elsewhere.

#include "jobs/accuracy_record.h"
#include "jobs/run_record.h"
#include "jobs/study_output.h"
#include "physics/reference.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Starts `work` on a new thread; throws std::system_error when the system
// makes none (or anything else: every throw counts as a refusal).
using TThreadStart = std::function<std::thread(std::function<void()> work)>;

// The plain std::thread.
std::thread StartThread(std::function<void()> work);

// What has ended since the last TakeNews.
struct TStudyNews {
    std::optional<TRunRecord> Run; // the run's record, handed out this once
    bool AccuracyChanged = false;  // a part was handed out: Study() and Progress() changed
};

class TWindowStudy {
public:
    // `news` is called whenever the run or a part has ended, on the thread
    // that ended it (a worker as its last act, or the caller of a start
    // whose thread could not be made): it may only hand the news on (post
    // an event), never call this object. Threads are made with `start`.
    explicit TWindowStudy(std::function<void()> news, TThreadStart start = StartThread);
    // Stops whatever runs and waits for every worker.
    ~TWindowStudy();
    TWindowStudy(const TWindowStudy&) = delete;
    TWindowStudy& operator=(const TWindowStudy&) = delete;

    // Drops the last study and starts a run of `inputs` from `start`
    // (formed with `constants`) with the parts `wanted` asks for. Every
    // thread is made before any of them runs: when one cannot be made, none
    // runs, and the run ends at once as failed with the system's reason in
    // words, handed out as any end is.
    void StartRun(const TOrbitInputs& inputs, const TRunConstants& constants, const TInitialState& start,
                  const TAccuracyWanted& wanted);

    // Whether a run has started whose record is not yet handed out.
    bool IsRunning() const;

    // Whether a part has started whose end is not yet handed out.
    bool IsAccuracyRunning() const;

    // The share of the end time the run has reached, between 0 and 1.
    double Share() const;

    // The run's points found since the last call, in the order found.
    std::vector<TChartPoint> TakeNewPoints();

    // Takes what has ended: the run's record (beside a run that did not
    // reach its end, every part is stopped and dropped) and the parts, each
    // once. A part that ends after this call is still running until the
    // next one.
    TStudyNews TakeNews();

    // Stops the run at its next progress report, waits for it and takes
    // what has ended, as TakeNews does: its record included.
    TStudyNews StopRun();

    // Stops the parts that run and waits for them: a part stopped shows as
    // Stopped, one that ended meanwhile as it ended.
    void StopAccuracy();

    // The parts now asked for: one no longer asked for stops and is
    // forgotten; one newly asked for starts for the run going on, or for the
    // last run if it reached its end. A part whose thread cannot be made
    // ends at once, handed out as any end is, with the system's reason in
    // words as its outcome.
    void SetWanted(const TAccuracyWanted& wanted);

    // Stops everything and forgets the last run and its parts.
    void Drop();

    // How far each part of the last run has come.
    const TAccuracyProgress& Progress() const { return progress_; }

    // The last run's record with the parts handed out beside it and what is
    // derived from them; none until the run's record is handed out.
    const std::optional<TStudyRecord>& Study() const { return study_; }

    // What a part gives: a run beside the run (the companion or the
    // self-check's run) or the reference with its wall time.
    struct TPartResult {
        TRunRecord Run;
        TReferenceResult Reference;
        double Seconds = 0.0;
    };

private:
    // The run's points: appended to by its worker, taken by the owner.
    class TSharedPoints : public TPointSeries {
    public:
        int Count() const override;
        void Clear() override;
        void Append(double x, double y) override;
        double X(int index) const override;
        double Y(int index) const override;

        std::vector<TChartPoint> TakeNew();
        std::vector<TChartPoint> All() const;

    private:
        mutable std::mutex mutex_;
        TMemorySeries points_;
        std::size_t taken_ = 0;
    };

    // One job on a worker thread; `Ended` is set, after the result, as the
    // worker's last act but the news.
    struct TWorker {
        std::atomic<bool> Stop{false};
        std::atomic<bool> Ended{false};
        std::thread Thread;
    };

    struct TPart {
        std::unique_ptr<TWorker> Worker; // from its start until its end is handed out
        TPartResult Result;              // written by the worker before Ended
        std::optional<TPartResult> Held; // handed out and kept
    };

    struct TRun {
        std::unique_ptr<TWorker> Worker;
        TRunRecord Record; // written by the worker before Ended
        TSharedPoints Points;
        std::atomic<double> Share{0.0};
    };

    // A job to start on a worker of its own, and where its worker goes.
    struct TJob {
        std::unique_ptr<TWorker>* Worker;
        std::function<void(const std::atomic<bool>& stop)> Work;
    };

    std::string StartJobs(std::vector<TJob> jobs);
    std::vector<TJob> PartJobs(const TOrbitInputs& inputs, const TAccuracyWanted& wanted);
    void StartParts(const TOrbitInputs& inputs, const TAccuracyWanted& wanted);
    std::optional<TRunRecord> TakeRun();
    bool TakeParts();
    void DropParts();
    void Compose();

    std::function<void()> news_;
    TThreadStart start_;
    std::unique_ptr<TRun> run_; // from a start until its record is handed out
    TOrbitInputs runInputs_;    // of the run going on
    std::vector<TPart> parts_; // one for each kind of part, in the order of their table
    std::optional<TRunRecord> lastRun_;
    TAccuracyProgress progress_;
    std::optional<TStudyRecord> study_;
};
