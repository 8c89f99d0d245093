/*
 * Hands results from the series' thread to the window's under one mutex. Put and End return true
 * just for the first arrival since called_ was cleared, and called_ stays set until Take finds the
 * queue empty, so a reader that stops earlier gets no further call.
 */
#include "jobs/series_inbox.h"

bool TSeriesInbox::Put(TEntry entry)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    const bool call = !called_;
    called_ = true;
    return call;
}

bool TSeriesInbox::End(const std::string& failure)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    failure_ = failure;
    const bool call = !called_;
    called_ = true;
    return call;
}

bool TSeriesInbox::Ended(std::string& failure)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Entries still waiting hold the end back.
    if (!ended_ || !entries_.empty())
        return false;
    failure = failure_;
    return true;
}

bool TSeriesInbox::Take(TEntry& entry)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty()) {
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
    ended_ = false;
    failure_.clear();
}
