/*
 * Runs one sweep at a time in the background and gathers its results for the window. Start wires
 * two callbacks that turn an ended run into a study record and put it in the inbox; news_ goes out
 * only when the inbox asks for a call. The window's side must then repeat Take until it returns
 * false and try TakeEnd after that, which drops the series. results_, done_, slopeErrors_ and
 * timeLeft_ change in Start and Take, outside the series' thread, so they need no lock.
 */
#include "jobs/series_document.h"

#include <cmath>
#include <utility>

TSeriesDocument::TSeriesDocument(std::function<void()> news) : news_(std::move(news)) {}

TSeriesDocument::~TSeriesDocument() { series_.reset(); }

void TSeriesDocument::Start(const TSweep& sweep, const TStudyOptions& options, unsigned workers)
{
    // The old series must be gone before anything below is reset: its callbacks put into the same
    // inbox, and a late result would land in the new sweep.
    series_.reset();
    sweep_ = sweep;
    secondAxis_ = sweep.Axes.size() > 1 ? std::optional<TSweepAxis>(sweep.Axes[1]) : std::nullopt;
    options_ = options;
    results_.assign(*SweepRunCount(sweep), nullptr);
    done_ = 0;
    slopeErrors_.clear();
    timeLeft_ = std::make_unique<TTimeLeft>(sweep, workers);
    inbox_.Clear();
    // Both run on the series' thread; the window takes their news on its own.
    auto delivered = [this, options](std::size_t index, TRunRecord&& record) {
        std::shared_ptr<TStudyRecord> result;
        if (record.Outcome != TRunOutcome::Stopped)
            result = std::make_shared<TStudyRecord>(StudyRecord(std::move(record), options));
        if (inbox_.Put({index, std::move(result)}))
            news_();
    };
    auto ended = [this](const std::string& failure) {
        if (inbox_.End(failure))
            news_();
    };
    const TRunJob job = [options](const TOrbitInputs& inputs, const TRunProgress& progress) {
        return StudyRun(inputs, options, progress);
    };
    series_ = std::make_unique<TBackgroundSeries>(sweep, workers, delivered, ended, job);
}

void TSeriesDocument::Stop()
{
    if (series_)
        series_->Stop();
}

bool TSeriesDocument::Take(TSeriesResult& result)
{
    TSeriesInbox::TEntry entry;
    if (!inbox_.Take(entry))
        return false;
    result = TSeriesResult{entry.first, std::move(entry.second), std::nullopt};
    // A stopped run is taken but leaves done_, the time left and results_ as they were.
    if (!result.Record)
        return true;
    ++done_;
    result.Slope = SlopeOf(result.Index, *result.Record);
    timeLeft_->Ended(result.Index, RunComputed(result.Record->Record.Outcome), result.Record->Record.Seconds);
    results_[result.Index] = result.Record;
    return true;
}

// A run cut short by a fault has no slope to compare; a grid has no slope chart.
std::optional<TSlopePoint> TSeriesDocument::SlopeOf(std::size_t index, const TStudyRecord& result)
{
    if (secondAxis_ || result.Record.Outcome != TRunOutcome::Finished)
        return std::nullopt;
    const std::optional<double> slope = SummaryValue(result, index + 1, SeriesSlopeField(options_.Smoothed)).Number;
    if (!slope)
        return std::nullopt;
    const double value = SweepValue(Axis(), index);
    if (options_.StepError) {
        const std::optional<double> error =
            SummaryValue(result, index + 1, SeriesSlopeErrorField(options_.Smoothed)).Number;
        // A missing estimate still enters a zero bar, so there are as many bars as slope points;
        // the multimap keeps two runs at one value apart.
        slopeErrors_.emplace(value, error ? std::fabs(*error) : 0.0);
    }
    return TSlopePoint{value, *slope};
}

bool TSeriesDocument::TakeEnd(std::string& failure)
{
    if (!series_ || !inbox_.Ended(failure))
        return false;
    series_.reset();
    return true;
}

std::optional<double> TSeriesDocument::SecondsLeft() const
{
    return timeLeft_ ? timeLeft_->Seconds() : std::nullopt;
}

std::vector<double> TSeriesDocument::SlopeErrorBars() const
{
    std::vector<double> bars;
    bars.reserve(slopeErrors_.size());
    for (const auto& [at, size] : slopeErrors_)
        bars.push_back(size);
    return bars;
}
