#pragma once

// A one-line progress display on standard error, rewritten in place: runs
// done of the total and the time left. Silent unless enabled (standard
// error is a terminal).

#include <chrono>
#include <cstddef>
#include <string>

class TProgressLine {
public:
    // Shows 0 of `total` at once when enabled.
    TProgressLine(std::size_t total, bool enabled);
    // Clears the line.
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    // Shows `done` runs of the total.
    void Show(std::size_t done);

    // Writes `line` (without its line break) to standard error above the display.
    void Print(const std::string& line);

private:
    void Clear();

    const std::size_t total_;
    const bool enabled_;
    const std::chrono::steady_clock::time_point began_;
    std::size_t done_ = 0;
    bool shown_ = false;
};

// The time left at the pace so far: "0:07", "12:05", "1:02:03"; "?" before the first run ends.
std::string TimeLeft(std::size_t done, std::size_t total, double elapsedSeconds);
