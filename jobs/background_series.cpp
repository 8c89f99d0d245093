/*
 * Runs a whole sweep through RunPool on one extra thread, so the constructor returns while the
 * runs go on. An exception out of the pool becomes the text handed to ended, and stop_ is the flag
 * through which Stop reaches the pool.
 */
#include "jobs/background_series.h"

#include "jobs/run_pool.h"
#include "jobs/thread_start.h"
#include "text/system_reason.h"

#include <cerrno>
#include <exception>
#include <new>
#include <utility>

TBackgroundSeries::TBackgroundSeries(const TSweep& sweep, unsigned workers, TDelivered delivered, TEnded ended,
                                     TRunJob job)
{
    try {
        // The sweep is captured by value because the thread may outlive the caller's object;
        // inputsAt may refer to that copy, as RunPool returns before it goes.
        thread_ = std::thread([this, sweep, workers, delivered, ended, job = std::move(job)] {
            std::string failure;
            try {
                const TRunInputsAt inputsAt = [&sweep](std::size_t index) { return SweepRunInputs(sweep, index); };
                RunPool(0, *SweepRunCount(sweep), inputsAt, TPoolSettings{workers, TDeliveryOrder::Completion, 0},
                        delivered, stop_, job);
            } catch (const std::bad_alloc&) {
                failure = SystemReason(ENOMEM);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            ended(failure);
        });
    } catch (...) {
        // The thread is not there (refused, or no memory for it or for the
        // copies it takes): nothing runs.
        ended(FailedThreadStartText(std::current_exception()));
    }
}

TBackgroundSeries::~TBackgroundSeries() { Stop(); }

void TBackgroundSeries::Stop()
{
    // Set before the join, which would otherwise wait for the whole sweep.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}
