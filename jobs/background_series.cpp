#include "jobs/background_series.h"

#include "jobs/run_pool.h"

#include <exception>
#include <utility>

TBackgroundSeries::TBackgroundSeries(const TSweep& sweep, unsigned workers, TDelivered delivered, TEnded ended,
                                     TRunJob job)
{
    thread_ = std::thread([this, sweep, workers, delivered = std::move(delivered), ended = std::move(ended),
                           job = std::move(job)] {
        std::string failure;
        try {
            const TRunInputsAt inputsAt = [&sweep](std::size_t index) { return SweepRunInputs(sweep, index); };
            RunPool(0, *SweepRunCount(sweep), inputsAt, TPoolSettings{workers, TDeliveryOrder::Completion, 0},
                    delivered, stop_, job);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        ended(failure);
    });
}

TBackgroundSeries::~TBackgroundSeries() { Stop(); }

void TBackgroundSeries::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}
