/*
 * Redraws one status line on standard error. Show draws it and remembers the count, Clear erases
 * it, and Print does both around a message, so messages scroll above the display.
 */
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>

TProgressLine::TProgressLine(std::size_t total, bool enabled)
    : total_(total), enabled_(enabled), began_(std::chrono::steady_clock::now())
{
    Show(0);
}

TProgressLine::~TProgressLine() { Clear(); }

void TProgressLine::Show(std::size_t done)
{
    done_ = done;
    if (!enabled_)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
    // Carriage return, the text, then erase the rest of the old line.
    std::fprintf(stderr, "\rпрогоны: %zu из %zu, осталось %s\033[K", done, total_,
                 TimeLeft(done, total_, elapsed).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void TProgressLine::Print(const std::string& line)
{
    Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
    if (enabled_)
        Show(done_);
}

void TProgressLine::Clear()
{
    // Nothing was drawn when disabled, so no escape codes reach a redirected standard error.
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

std::string TimeLeft(std::size_t done, std::size_t total, double elapsedSeconds)
{
    if (done == 0)
        return "?";
    // Mean time per finished run times the runs left: 4 of 12 done in 10 s gives 10 / 4 * 8 = 20,
    // "0:20". The subtraction is unsigned, so `done` must not exceed `total`.
    const long long seconds =
        std::llround(elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done));
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}
