#include "jobs/series_document.h"

#include "tests/jobs/study_news.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs over the step from `from` to `to` s, each a few hundredths of a second at most.
TSweep StepSweep(double from, double to, std::size_t count)
{
    TSweep sweep;
    sweep.Base = TOrbitInputs{0.005, from, 1.57, 0.0, true, pmHalfSumOfApsides};
    sweep.Axes.push_back(TSweepAxis{TSweepInput::Step, from, to, count});
    return sweep;
}

// Takes every result as the news comes, until the series' end; the results taken, in order.
std::vector<TSeriesResult> TakeAll(TSeriesDocument& document, TNewsCount& news, std::string& failure)
{
    std::vector<TSeriesResult> taken;
    for (int seen = 1;; ++seen) {
        news.WaitFor(seen);
        TSeriesResult result;
        while (document.Take(result))
            taken.push_back(result);
        if (document.TakeEnd(failure))
            return taken;
    }
}

} // namespace

// Each run's result arrives once, as the command line composes it; the
// slope chart's points are the values varied and the summary's slopes,
// and the error bars stand in the order of the values, not of the runs.
TEST(SeriesDocument, TakesEveryResultOnce)
{
    TNewsCount news;
    TSeriesDocument document(news.Callback());
    const TSweep sweep = StepSweep(60.0, 20.0, 3);
    const TStudyOptions options{true, true, false, false};
    document.Start(sweep, options, 2);
    EXPECT_TRUE(document.IsRunning());
    std::string failure = "unset";
    const std::vector<TSeriesResult> taken = TakeAll(document, news, failure);
    EXPECT_TRUE(failure.empty());
    EXPECT_FALSE(document.IsRunning());
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(document.Done(), 3u);

    std::vector<bool> seen(3, false);
    std::vector<std::pair<double, double>> errors;
    for (const TSeriesResult& result : taken) {
        ASSERT_LT(result.Index, 3u);
        EXPECT_FALSE(seen[result.Index]);
        seen[result.Index] = true;
        ASSERT_TRUE(result.Record);
        EXPECT_EQ(document.Results()[result.Index], result.Record);
        TOrbitInputs inputs = sweep.Base;
        inputs.Step = SweepValue(sweep.Axes[0], result.Index);
        const TStudyRecord direct = StudyRecord(StudyRun(inputs, options), options);
        EXPECT_TRUE(SamePoints(result.Record->Record.Points, direct.Record.Points));
        ASSERT_TRUE(result.Slope);
        EXPECT_EQ(result.Slope->Value, inputs.Step);
        EXPECT_EQ(result.Slope->Slope,
                  *SummaryValue(direct, result.Index + 1, SeriesSlopeField(true)).Number);
        errors.emplace_back(inputs.Step,
                            std::fabs(*SummaryValue(direct, result.Index + 1, SeriesSlopeErrorField(true)).Number));
    }
    std::sort(errors.begin(), errors.end());
    const std::vector<double> bars = document.SlopeErrorBars();
    ASSERT_EQ(bars.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bars[i], errors[i].second);
}

// A grid has a map, not a slope chart; a new series forgets the last one's results.
TEST(SeriesDocument, GridHasNoSlopesAndANewSeriesStartsAfresh)
{
    TNewsCount news;
    TSeriesDocument document(news.Callback());
    TSweep grid = StepSweep(60.0, 40.0, 2);
    grid.Axes.push_back(TSweepAxis{TSweepInput::Angle, 0.0, 1.0, 2});
    document.Start(grid, TStudyOptions{true, false, false, false}, 2);
    ASSERT_TRUE(document.SecondAxis());
    std::string failure;
    const std::vector<TSeriesResult> taken = TakeAll(document, news, failure);
    ASSERT_EQ(taken.size(), 4u);
    for (const TSeriesResult& result : taken)
        EXPECT_FALSE(result.Slope);

    const int before = news.Count();
    document.Start(StepSweep(60.0, 60.0, 1), TStudyOptions{}, 1);
    EXPECT_FALSE(document.SecondAxis());
    ASSERT_EQ(document.Results().size(), 1u);
    EXPECT_FALSE(document.Results()[0]);
    EXPECT_EQ(document.Done(), 0u);
    news.WaitFor(before + 1);
    EXPECT_EQ(TakeAll(document, news, failure).size(), 1u);
}

// A stop ends the series within a progress report of each run: the runs
// cut short come as results without a record and are not counted as done.
TEST(SeriesDocument, StopLeavesTheRunsCutShortWithoutARecord)
{
    TNewsCount news;
    TSeriesDocument document(news.Callback());
    const TSweep slow = StepSweep(0.5, 0.6, 4);
    document.Start(slow, TStudyOptions{}, 2);
    // Long enough for two runs to be under way, far from their end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    document.Stop();
    std::string failure;
    std::size_t stopped = 0;
    TSeriesResult result;
    while (document.Take(result))
        stopped += !result.Record;
    EXPECT_TRUE(document.TakeEnd(failure));
    EXPECT_TRUE(failure.empty());
    EXPECT_FALSE(document.IsRunning());
    EXPECT_GE(stopped, 1u);
    std::size_t withRecord = 0;
    for (const auto& record : document.Results())
        withRecord += record != nullptr;
    EXPECT_EQ(document.Done(), withRecord);
    EXPECT_LT(document.Done(), 4u);
}
