/*
 * Drives RunPool over a whole sweep from one thread, passes the records to `delivered` and turns
 * an exception into the text given to `ended`. Stop sets the flag the pool reads, then joins.
 */
#include "jobs/background_series.h"

#include "jobs/run_pool.h"
#include "jobs/study_output.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

TBackgroundSeries::TBackgroundSeries(const TSweep& sweep, unsigned workers, TDelivered delivered, TEnded ended,
                                     TRunJob job)
{
    try {
        // The sweep and callbacks are captured by copy, since the constructor's arguments may be
        // gone while the thread runs; inputsAt refers to the copy held here.
        thread_ = std::thread([this, sweep, workers, delivered, ended, job = std::move(job)] {
            std::string failure;
            try {
                const TRunInputsAt inputsAt = [&sweep](std::size_t index) { return SweepRunInputs(sweep, index); };
                RunPool(0, *SweepRunCount(sweep), inputsAt, TPoolSettings{workers, TDeliveryOrder::Completion, 0},
                        delivered, stop_, job);
            } catch (const TWorkersUnavailable& refusal) {
                failure = NoThreadText(refusal.Error);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            ended(failure);
        });
    } catch (const std::system_error& refusal) {
        // A zero code would name no error, so EAGAIN replaces it.
        ended(NoThreadText(refusal.code().value() != 0 ? refusal.code().value() : EAGAIN));
    }
}

TBackgroundSeries::~TBackgroundSeries() { Stop(); }

void TBackgroundSeries::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}
