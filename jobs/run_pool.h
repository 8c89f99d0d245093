#pragma once

// Many runs on a pool of worker threads. Runs are handed out in index
// order; each sets its own floating-point session, so its record is the
// same bit for bit on any thread. Records come back to the thread that
// called RunPool, in index order or as they complete, and no worker runs
// more than a window of runs ahead of delivery, so memory stays bounded.

#include "jobs/run_record.h"
#include "jobs/thread_start.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>

enum class TDeliveryOrder {
    Index,      // in index order, whatever the order runs end in
    Completion, // as each run ends
};

// Makes the record of one run; RecordRun when not given.
using TRunJob = std::function<TRunRecord(const TOrbitInputs& inputs, const TRunProgress& progress)>;

// The same, told the run's index too: for runs whose record depends on more
// than their inputs (a Monte Carlo run's drawn drift factor).
using TIndexedRunJob =
    std::function<TRunRecord(std::size_t index, const TOrbitInputs& inputs, const TRunProgress& progress)>;

struct TPoolSettings {
    unsigned Workers = 1; // threads, at least 1: at most this many run at a time
    TDeliveryOrder Order = TDeliveryOrder::Index;
    // Most runs handed out and not yet delivered (a delivery ends when the
    // sink returns); 0: four per worker.
    std::size_t Window = 0;
    // The parts of one run's job that may go on at once (a run and its
    // companions, offered as TSidePart); a pool of fewer runs than workers
    // starts up to this many threads per run.
    unsigned PartsPerRun = 1;
    // When given, makes every record in place of the job RunPool is given.
    TIndexedRunJob IndexedJob = {};
};

// Told on the calling thread, before any delivery, when only `started` of
// `wanted` threads could be made (`error` is the system's reason); the runs
// then go to those that started.
using TFewerWorkers = std::function<void(unsigned started, unsigned wanted, int error)>;

// Not one worker thread could be made; `Error` is the system's reason.
struct TWorkersUnavailable : TThreadStartError {
    using TThreadStartError::TThreadStartError;
};

// The default number of workers: the CPUs this process may use (its
// affinity mask, capped by its cgroup's CPU quota), at least 1.
unsigned DefaultWorkerCount();

// The inputs of run `index`. Called on the worker threads, one call at a time per thread.
using TRunInputsAt = std::function<TOrbitInputs(std::size_t index)>;

// Receives the record of run `index` on the thread that called RunPool.
using TRecordSink = std::function<void(std::size_t index, TRunRecord&& record)>;

// Runs `first` to `last` - 1 with `job` (RecordRun when empty) on settings.Workers threads
// (never more than there are runs' parts) and gives each record to `sink`.
// The parts a job offers (TSidePart) go to the idle workers first. `stop`
// is read at every progress report of a run (every 65536 steps) and before
// each new run: once it is set, the runs under way end as Stopped, no run
// starts, and their records are still delivered. Returns when every run
// handed out has been delivered and every thread has ended: true if every
// run from `first` to `last` - 1 was run to its own end (none stopped).
// An exception from `inputsAt`, `job` or `sink` stops the pool the same
// way, but no record is delivered after it; it is thrown again here once
// the threads have ended. Throws TWorkersUnavailable,
// before any run, when no thread can be made.
bool RunPool(std::size_t first, std::size_t last, const TRunInputsAt& inputsAt, const TPoolSettings& settings,
             const TRecordSink& sink, const std::atomic<bool>& stop, const TRunJob& job = {},
             const TFewerWorkers& fewerWorkers = {});
