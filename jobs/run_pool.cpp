#include "jobs/run_pool.h"

#include "jobs/side_part.h"
#include "jobs/usable_cpus.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <malloc.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <utility>
#include <vector>

unsigned DefaultWorkerCount() { return UsableCpuCount(); }

namespace {

// A worker's runs reach some 10 KiB of stack, TLS included (bench/worker_stack);
// the default 8 MiB would put 64 workers over a 1 GB address-space limit.
// The sanitizers' instrumented frames are several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kWorkerStackBytes = 1 << 20;
#else
constexpr std::size_t kWorkerStackBytes = 256 << 10;
#endif

// glibc gives up to eight malloc arenas per core, 64 MiB of address space
// each; the workers allocate little (a run's points), so a few are enough.
constexpr int kMallocArenas = 4;

void CapMallocArenas()
{
    static const int capped = mallopt(M_ARENA_MAX, kMallocArenas);
    static_cast<void>(capped);
}

// The attributes every worker thread is made with.
class TWorkerAttributes {
public:
    TWorkerAttributes()
    {
        pthread_attr_init(&attributes_);
        pthread_attr_setstacksize(&attributes_, kWorkerStackBytes);
    }
    ~TWorkerAttributes() { pthread_attr_destroy(&attributes_); }
    TWorkerAttributes(const TWorkerAttributes&) = delete;
    TWorkerAttributes& operator=(const TWorkerAttributes&) = delete;
    const pthread_attr_t* Get() const { return &attributes_; }

private:
    pthread_attr_t attributes_;
};

using TIndexedRecord = std::pair<std::size_t, TRunRecord>;

// What the workers and the delivering thread share, under one mutex. No
// lock is held while a run, `inputsAt` or the sink executes.
class TPool {
public:
    TPool(std::size_t first, std::size_t last, const TRunInputsAt& inputsAt, const TPoolSettings& settings,
          const std::atomic<bool>& stop, const TRunJob& job, const TFewerWorkers& fewerWorkers)
        : first_(first), last_(last), inputsAt_(inputsAt), job_(job), indexedJob_(settings.IndexedJob), order_(settings.Order), stop_(stop), next_(first),
          nextInOrder_(first)
    {
        const std::size_t parts = std::max<std::size_t>(1, settings.PartsPerRun);
        const std::size_t runs = last - first;
        const std::size_t tasks = runs > static_cast<std::size_t>(-1) / parts ? runs : runs * parts;
        const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(settings.Workers, tasks));
        window_ = settings.Window != 0 ? settings.Window : 4 * workers;
        CapMallocArenas();
        threads_.reserve(workers);
        const TWorkerAttributes attributes;
        for (std::size_t k = 0; k < workers && startError_ == 0; ++k) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++workersLeft_;
            }
            pthread_t thread;
            startError_ = pthread_create(&thread, attributes.Get(), &TPool::WorkOn, this);
            if (startError_ == 0) {
                threads_.push_back(thread);
            } else {
                std::lock_guard<std::mutex> lock(mutex_);
                --workersLeft_;
            }
        }
        if (threads_.empty())
            throw TWorkersUnavailable(startError_);
        if (threads_.size() < workers && fewerWorkers) {
            try {
                fewerWorkers(static_cast<unsigned>(threads_.size()), static_cast<unsigned>(workers),
                                      startError_);
            } catch (...) {
                // Deliver ends what has started and throws this again.
                Abort(std::current_exception());
            }
        }
    }

    // Hands every record to `sink` in the chosen order until the workers
    // are done, then waits for them.
    bool Deliver(const TRecordSink& sink)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            readyCv_.wait(lock, [this] { return Deliverable() || workersLeft_ == 0; });
            // After a failure the runs under way end as Stopped, cut short:
            // none of them may pass for a whole run.
            if (!Deliverable() || aborted_)
                break;
            TIndexedRecord item = TakeDeliverable();
            lock.unlock();
            try {
                sink(item.first, std::move(item.second));
            } catch (...) {
                Abort(std::current_exception());
            }
            lock.lock();
            // Only now has the record left the pool: a place in the window is free.
            ++delivered_;
            workCv_.notify_all();
            if (aborted_)
                break;
        }
        lock.unlock();
        for (const pthread_t thread : threads_)
            pthread_join(thread, nullptr);
        if (failure_)
            std::rethrow_exception(failure_);
        return next_ == last_ && !anyStopped_;
    }

private:
    static void* WorkOn(void* pool)
    {
        static_cast<TPool*>(pool)->Work();
        return nullptr;
    }

    void Work()
    {
        // The parts the runs on this worker offer go to the idle workers.
        const TSidePartScope offers([this](const std::shared_ptr<TSidePartState>& part) { Offer(part); });
        try {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                // With every run handed out, a worker stays for the parts
                // of the runs still under way.
                workCv_.wait(lock, [this] {
                    return !parts_.empty() || Stopping() || (next_ == last_ && running_ == 0) ||
                           (next_ != last_ && Undelivered() < window_);
                });
                if (!parts_.empty()) {
                    const std::shared_ptr<TSidePartState> part = std::move(parts_.front());
                    parts_.pop_front();
                    lock.unlock();
                    RunSidePart(part);
                    lock.lock();
                    continue;
                }
                if (Stopping() || next_ == last_)
                    break;
                const std::size_t index = next_++;
                ++running_;
                lock.unlock();
                TRunRecord record;
                try {
                    record = RunOne(index, inputsAt_(index));
                } catch (...) {
                    lock.lock();
                    RunEnded();
                    throw;
                }
                lock.lock();
                RunEnded();
                if (record.Outcome == TRunOutcome::Stopped)
                    anyStopped_ = true;
                if (order_ == TDeliveryOrder::Index)
                    byIndex_.emplace(index, std::move(record));
                else
                    byCompletion_.emplace_back(index, std::move(record));
                readyCv_.notify_one();
            }
        } catch (...) {
            Abort(std::current_exception());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --workersLeft_;
        readyCv_.notify_one();
    }

    // Under the lock: the last run's end lets the waiting workers go.
    void RunEnded()
    {
        if (--running_ == 0 && next_ == last_)
            workCv_.notify_all();
    }

    // A part a run offers; an idle worker takes it, or the run itself does.
    void Offer(const std::shared_ptr<TSidePartState>& part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        parts_.push_back(part);
        workCv_.notify_one();
    }

    // A worker starts with its creator's floating-point settings, which may
    // be anything: every part of a run's job sets its own.
    TRunRecord RunOne(std::size_t index, const TOrbitInputs& inputs) const
    {
        const TRunProgress progress = [this](double) { return !Stopping(); };
        if (indexedJob_)
            return indexedJob_(index, inputs, progress);
        return job_ ? job_(inputs, progress) : RecordRun(inputs, progress);
    }

    // Read without the lock by the runs' progress reports.
    bool Stopping() const { return aborted_.load() || stop_.load(std::memory_order_relaxed); }

    std::size_t Undelivered() const { return next_ - first_ - delivered_; }

    bool Deliverable() const
    {
        if (order_ == TDeliveryOrder::Completion)
            return !byCompletion_.empty();
        return !byIndex_.empty() && byIndex_.begin()->first == nextInOrder_;
    }

    TIndexedRecord TakeDeliverable()
    {
        if (order_ == TDeliveryOrder::Completion) {
            TIndexedRecord item = std::move(byCompletion_.front());
            byCompletion_.pop_front();
            return item;
        }
        const auto it = byIndex_.begin();
        TIndexedRecord item(it->first, std::move(it->second));
        byIndex_.erase(it);
        ++nextInOrder_;
        return item;
    }

    // Keeps the first failure and stops every worker at its next look.
    void Abort(std::exception_ptr failure)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_)
            failure_ = failure;
        aborted_.store(true);
        workCv_.notify_all();
        readyCv_.notify_all();
    }

    const std::size_t first_;
    const std::size_t last_;
    const TRunInputsAt& inputsAt_;
    const TRunJob job_;
    const TIndexedRunJob indexedJob_;
    const TDeliveryOrder order_;
    const std::atomic<bool>& stop_;
    std::size_t window_ = 0;

    std::mutex mutex_;
    std::condition_variable workCv_;  // a place in the window, or stopping
    std::condition_variable readyCv_; // a record ready, or a worker gone
    std::size_t next_;                // the next index to hand out
    std::size_t nextInOrder_;         // in index order, the next index to deliver
    std::size_t delivered_ = 0;
    std::size_t workersLeft_ = 0;
    std::size_t running_ = 0;                             // runs handed out and not yet ended
    std::deque<std::shared_ptr<TSidePartState>> parts_; // offered, in the order offered
    std::map<std::size_t, TRunRecord> byIndex_;
    std::deque<TIndexedRecord> byCompletion_;
    bool anyStopped_ = false;
    std::atomic<bool> aborted_{false};
    std::exception_ptr failure_;
    std::vector<pthread_t> threads_;
    int startError_ = 0; // why the last thread could not be made
};

} // namespace

bool RunPool(std::size_t first, std::size_t last, const TRunInputsAt& inputsAt, const TPoolSettings& settings,
             const TRecordSink& sink, const std::atomic<bool>& stop, const TRunJob& job,
             const TFewerWorkers& fewerWorkers)
{
    if (first >= last)
        return true;
    TPool pool(first, last, inputsAt, settings, stop, job, fewerWorkers);
    return pool.Deliver(sink);
}
