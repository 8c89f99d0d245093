#include "app/painter_threads.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Counts the tasks that have started; each waits until all have, so that
// the pool needs a thread for every one of them.
struct TMeeting {
    std::mutex Mutex;
    std::condition_variable Arrived;
    int Count = 0;
};

// A bound on the wait: a pool that could not make every thread still lets
// the program start.
constexpr std::chrono::seconds kMeetingTimeout{5};

} // namespace

void KeepPainterThreads()
{
    QThreadPool* const pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    const auto meeting = std::make_shared<TMeeting>();
    for (int k = 0; k < threads; ++k)
        pool->start([meeting, threads] {
            std::unique_lock<std::mutex> lock(meeting->Mutex);
            ++meeting->Count;
            meeting->Arrived.notify_all();
            meeting->Arrived.wait_for(lock, kMeetingTimeout, [&] { return meeting->Count >= threads; });
        });
    std::unique_lock<std::mutex> lock(meeting->Mutex);
    meeting->Arrived.wait_for(lock, kMeetingTimeout, [&] { return meeting->Count >= threads; });
}
