#pragma once

// A one-line progress display on standard error, rewritten in place: runs
// done of the total and the time left. Silent unless enabled (standard
// error is a terminal).

#include "jobs/run_list.h"
#include "jobs/sweep.h"
#include "jobs/time_left.h"

#include <cstddef>
#include <optional>
#include <string>

class TProgressLine {
public:
    // The runs at the positions `first` to `last` (not included) of `runs`,
    // `workers` at a time; shows 0 of them at once when enabled. With
    // `estimate`, the time left is kept for SecondsLeft though not shown.
    TProgressLine(const TRunList& runs, std::size_t first, std::size_t last, unsigned workers, bool enabled,
                  bool estimate = false);
    // The runs `first` to `last` (not included) of the grid `sweep`.
    TProgressLine(const TSweep& sweep, std::size_t first, std::size_t last, unsigned workers, bool enabled)
        : TProgressLine(TRunList{sweep, std::nullopt, std::nullopt}, first, last, workers, enabled)
    {
    }
    // Clears the line.
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // The run at position `index` has ended after `seconds`, having `computed` its points
    // or not, and the line shows it.
    void Ended(std::size_t index, bool computed, double seconds);

    // Writes `line` (without its line break) to standard error above the display.
    void Print(const std::string& line);

    // The runs ended so far, of Total, and the seconds still needed when known.
    std::size_t Done() const { return done_; }
    std::size_t Total() const { return total_; }
    std::optional<double> SecondsLeft() const { return timeLeft_ ? timeLeft_->Seconds() : std::nullopt; }

private:
    void Show();
    void Clear();

    const std::size_t total_;
    const bool enabled_;
    // Only for a line shown, or an estimate asked for: it keeps a figure for each run.
    std::optional<TTimeLeft> timeLeft_;
    std::size_t done_ = 0;
    bool shown_ = false;
};

// The time left as the line shows it: "осталось 0:07", "осталось 12:05",
// "осталось 1:02:03"; "оценка…" while no run has computed to give the pace.
std::string TimeLeftText(std::optional<double> seconds);
