#include "study/progress_line.h"

#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Standard error into a file for the life of the object.
class TCapturedStderr {
public:
    TCapturedStderr() : path_(testing::TempDir() + "progress_line_stderr")
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~TCapturedStderr() { Restore(); }

    std::string Text()
    {
        Restore();
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::string path_;
    int saved_ = -1;
};

// Each display written, in order: the text between a carriage return and
// the erasure of the rest of the line; the final clearing is none.
std::vector<std::string> Displays(const std::string& text)
{
    std::vector<std::string> displays;
    std::size_t at = 0;
    while ((at = text.find('\r', at)) != std::string::npos) {
        const std::size_t end = text.find("\033[K", at);
        if (end > at + 1)
            displays.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return displays;
}

TEST(ProgressLine, RunsEndedWithoutComputingGiveNoTimeUntilOneComputes)
{
    // A grid of steps by angles: the three runs at 0.0001 s come first and
    // are refused at once, at no cost; those at 2 s compute. Then the same
    // grid at 2 s whose first three runs failed, after a cost of their own.
    TSweep refused;
    refused.Base = DefaultInputs(pmHalfSumOfApsides);
    refused.Axes = {{TSweepInput::Step, 0.0001, 2.0, 2}, {TSweepInput::Angle, 0.0, 2.0, 3}};
    TSweep failed = refused;
    failed.Axes.front() = {TSweepInput::Step, 2.0, 2.0, 2};
    for (const TSweep& sweep : {refused, failed}) {
        TCapturedStderr captured;
        {
            TProgressLine line(sweep, 0, 6, 2, true);
            line.Ended(0, false, 0.0);
            line.Ended(1, false, 0.0);
            line.Ended(2, false, 0.0);
            line.Ended(3, true, 1.0);
        }
        const std::vector<std::string> displays = Displays(captured.Text());
        ASSERT_EQ(displays.size(), 5u);
        for (std::size_t done = 0; done < 4; ++done)
            EXPECT_EQ(displays[done], "прогоны: " + std::to_string(done) + " из 6, оценка…");
        EXPECT_EQ(displays[4].rfind("прогоны: 4 из 6, осталось 0:", 0), 0u) << displays[4];
    }
}

TEST(ProgressLine, TimeLeftText)
{
    EXPECT_EQ(TimeLeftText(std::nullopt), "оценка…");
    EXPECT_EQ(TimeLeftText(0.0), "осталось 0:00");
    EXPECT_EQ(TimeLeftText(7.4), "осталось 0:07");
    EXPECT_EQ(TimeLeftText(725.0), "осталось 12:05");
    EXPECT_EQ(TimeLeftText(3723.0), "осталось 1:02:03");
}

} // namespace
