#pragma once

// What the series window shows, owned apart from it: the sweep under way
// on the run pool, its records as they arrive by sweep index, how many have
// ended, the time left and the slope chart's points. The series' thread
// only puts results in the inbox and calls the news; the window takes them
// on its own thread, and every other call comes from there too.

#include "jobs/background_series.h"
#include "jobs/series_inbox.h"
#include "jobs/study_output.h"
#include "jobs/sweep.h"
#include "jobs/time_left.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The series' own limit of runs for each input, and of a grid of two.
constexpr std::size_t kMostSeriesRuns = 10000;
constexpr std::size_t kMostGridRuns = 100000;

// A point of the slope chart: the value varied and the run's slope.
struct TSlopePoint {
    double Value = 0.0;
    double Slope = 0.0;
};

// A result the window takes: run `Index` (from 0 in sweep order) with its
// record, none for a run cut short by a stop; its slope chart's point where
// a series of one input has one for it.
struct TSeriesResult {
    std::size_t Index = 0;
    std::shared_ptr<const TStudyRecord> Record;
    std::optional<TSlopePoint> Slope;
};

class TSeriesDocument {
public:
    // `news` is called on the series' thread whenever results wait and no
    // call is on its way: it may only hand the news on (post an event).
    explicit TSeriesDocument(std::function<void()> news);
    // Stops a series that still goes on and waits for its thread.
    ~TSeriesDocument();
    TSeriesDocument(const TSeriesDocument&) = delete;
    TSeriesDocument& operator=(const TSeriesDocument&) = delete;

    // Forgets the last series and starts every run of `sweep` on `workers`
    // threads, each run with what `options` adds to it.
    void Start(const TSweep& sweep, const TStudyOptions& options, unsigned workers);

    // Whether a series goes on: until its end has been taken.
    bool IsRunning() const { return series_ != nullptr; }

    // Stops the runs under way at their next progress report; every result
    // waits in the inbox when it returns.
    void Stop();

    // Takes the oldest result waiting into `result` and into the results;
    // false when none waits.
    bool Take(TSeriesResult& result);

    // Whether the series has ended with every result taken; then it no
    // longer runs, and `failure` is what stopped it, empty if nothing did.
    bool TakeEnd(std::string& failure);

    // The sweep of the last series started, its first and second axes, and what its runs add.
    const TSweep& Sweep() const { return sweep_; }
    const TSweepAxis& Axis() const { return sweep_.Axes.front(); }
    const std::optional<TSweepAxis>& SecondAxis() const { return secondAxis_; }
    const TStudyOptions& Options() const { return options_; }

    // The results so far, by sweep index; none for a run that waits or was stopped.
    const TStudyRecords& Results() const { return results_; }
    // Runs whose results have been taken; those stopped not among them.
    std::size_t Done() const { return done_; }
    // The time left, weighted by each run's cost; none until it can be told.
    std::optional<double> SecondsLeft() const;

    // The error bars of the slope chart's points, in the order of their
    // values: |slope of the estimate| at each.
    std::vector<double> SlopeErrorBars() const;

private:
    std::optional<TSlopePoint> SlopeOf(std::size_t index, const TStudyRecord& result);

    std::function<void()> news_;
    TSweep sweep_{{}, {TSweepAxis{}}};
    std::optional<TSweepAxis> secondAxis_;
    TStudyOptions options_;
    TStudyRecords results_;
    std::size_t done_ = 0;
    std::unique_ptr<TTimeLeft> timeLeft_;
    std::multimap<double, double> slopeErrors_; // the error bars by value varied
    TSeriesInbox inbox_;                        // results from the series' thread
    // Puts into the inbox: stopped and joined before the inbox goes.
    std::unique_ptr<TBackgroundSeries> series_;
};
