/*
 * Queues entries first in, first out under one mutex, so that threads can hand them over.
 */
#include "window/series_inbox.h"

bool TSeriesInbox::Put(TEntry entry)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    const bool call = !called_;
    called_ = true;
    return call;
}

bool TSeriesInbox::Take(TEntry& entry)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty()) {
        // Clearing the flag under the lock that found the queue empty makes the next Put return
        // true.
        called_ = false;
        return false;
    }
    entry = std::move(entries_.front());
    entries_.pop_front();
    return true;
}

void TSeriesInbox::Clear()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    called_ = false;
}
