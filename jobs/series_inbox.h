#pragma once

// The results of a series on their way from the workers to the window's
// thread. Workers put them in as runs end, and the series' end last; the
// window is called once for all that wait, and takes them out in slices of
// a few milliseconds, so a flood of quick runs never holds its thread for
// long. Everything passes under the inbox's own lock, none of it in the
// call's arguments.

#include "jobs/study_output.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class TSeriesInbox {
public:
    // A run's result by sweep index; none for a run that was stopped.
    using TEntry = std::pair<std::size_t, std::shared_ptr<const TStudyRecord>>;

    // Puts `entry` in; true when the window must be called to take it
    // (nothing was waiting, and no call is on its way).
    bool Put(TEntry entry);

    // The series has delivered its last result; `failure` is what stopped
    // it, empty if nothing did. True as for Put.
    bool End(const std::string& failure);

    // Takes the oldest entry out into `entry`; false when none waits, and
    // then the next Put or End calls the window again.
    bool Take(TEntry& entry);

    // Whether the series has ended and every entry is taken; its failure then.
    bool Ended(std::string& failure);

    // Drops what waits and the end, for a new series.
    void Clear();

private:
    std::mutex mutex_;
    std::deque<TEntry> entries_;
    bool called_ = false; // a call to the window is on its way or under way
    bool ended_ = false;
    std::string failure_;
};
