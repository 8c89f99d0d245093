/*
 * Keeps one status line on standard error, redrawn as each run ends. Other text has to go through
 * Print, which clears the line, writes and draws it again; shown_ tells Clear whether there is a
 * line to erase, so a disabled display writes only what Print is given.
 */
#include "study/progress_line.h"

#include "study/standard_error.h"

#include <cmath>
#include <cstdio>

TProgressLine::TProgressLine(const TRunList& runs, std::size_t first, std::size_t last, unsigned workers,
                             bool enabled, bool estimate)
    : total_(last > first ? last - first : 0), enabled_(enabled)
{
    // Show dereferences timeLeft_ without a check, so an enabled line must have it.
    if (enabled_ || estimate)
        timeLeft_.emplace(runs, first, last, workers);
    Show();
}

TProgressLine::~TProgressLine() { Clear(); }

void TProgressLine::Ended(std::size_t index, bool computed, double seconds)
{
    if (timeLeft_)
        timeLeft_->Ended(index, computed, seconds);
    ++done_;
    Show();
}

void TProgressLine::Show()
{
    if (!enabled_)
        return;
    // Carriage return, the text, then erase the rest of the old line.
    WriteStandardError("\rпрогоны: " + std::to_string(done_) + " из " + std::to_string(total_) + ", " +
                       TimeLeftText(timeLeft_->Seconds()) + "\033[K");
    shown_ = true;
}

void TProgressLine::Print(const std::string& line)
{
    Clear();
    WriteStandardError(line + "\n");
    Show();
}

void TProgressLine::Clear()
{
    if (!shown_)
        return;
    WriteStandardError("\r\033[K");
    shown_ = false;
}

std::string TimeLeftText(std::optional<double> seconds)
{
    if (!seconds)
        return "оценка…";
    // Rounded before the split, so 59.6 gives 1:00 and not 0:60; 3723 gives 1:02:03.
    const long long whole = std::llround(*seconds);
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "осталось %lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "осталось %lld:%02lld", whole / 60, whole % 60);
    return text;
}
