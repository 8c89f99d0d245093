#include "jobs/accuracy_record.h"
#include "jobs/run_pool.h"
#include "jobs/study_output.h"
#include "jobs/usable_cpus.h"
#include "tests/support/core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

const TOrbitInputs kDefaults{0.005, 2.0, 1.57, 0.0, true, pmHalfSumOfApsides};

// A 200-s step takes 11,815 steps: a run of a few milliseconds.
TOrbitInputs Quick(double startAngle)
{
    TOrbitInputs inputs = kDefaults;
    inputs.Step = 200.0;
    inputs.StartAngle = startAngle;
    return inputs;
}

bool SameRecord(const TRunRecord& a, const TRunRecord& b)
{
    return a.Outcome == b.Outcome && a.Message == b.Message && a.SmoothingAllowed == b.SmoothingAllowed &&
           SamePoints(a.Points, b.Points);
}

// Mixed runs: every fifth long enough (20-s step) to end after later ones,
// a fault (e = 1) and a refused step among them.
TOrbitInputs Mixed(std::size_t index)
{
    TOrbitInputs inputs = Quick(0.1 * static_cast<double>(index));
    if (index % 5 == 0)
        inputs.Step = 20.0;
    if (index == 7)
        inputs.Eccentricity = 1.0;
    if (index == 11)
        inputs.Step = 0.0;
    if (index % 3 == 0)
        inputs.Mode = pmAxisMinusRadius;
    return inputs;
}

struct TDelivered {
    std::vector<std::size_t> Indices;
    std::vector<TRunRecord> Records;
};

TDelivered RunMixed(std::size_t first, std::size_t last, const TPoolSettings& settings, bool* allRan = nullptr)
{
    TDelivered delivered;
    const std::atomic<bool> stop{false};
    const bool ran = RunPool(first, last, Mixed, settings,
                             [&](std::size_t index, TRunRecord&& record) {
                                 delivered.Indices.push_back(index);
                                 delivered.Records.push_back(std::move(record));
                             },
                             stop);
    if (allRan)
        *allRan = ran;
    return delivered;
}

// Whatever thread ran it, and whatever the caller's floating-point settings
// (a 24-bit significand here, which new threads inherit), each record is
// the one a plain run on a normal thread makes.
TEST(RunPool, DeliversInIndexOrderTheRecordsOfPlainRuns)
{
    std::vector<TRunRecord> plain;
    for (std::size_t index = 3; index < 43; ++index)
        plain.push_back(RecordRun(Mixed(index)));

    SetX87Precision(0x0000);
    bool allRan = false;
    const TDelivered delivered = RunMixed(3, 43, TPoolSettings{8, TDeliveryOrder::Index, 0}, &allRan);
    SetX87Precision(0x0300);

    EXPECT_TRUE(allRan);
    ASSERT_EQ(delivered.Indices.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        SCOPED_TRACE(k + 3);
        EXPECT_EQ(delivered.Indices[k], k + 3);
        EXPECT_TRUE(SameRecord(delivered.Records[k], plain[k]));
    }
    EXPECT_EQ(delivered.Records[7 - 3].Outcome, TRunOutcome::Faulted);
    EXPECT_EQ(delivered.Records[11 - 3].Outcome, TRunOutcome::Refused);
}

TEST(RunPool, DeliversEveryRunOnceInCompletionOrder)
{
    const TDelivered delivered = RunMixed(0, 40, TPoolSettings{6, TDeliveryOrder::Completion, 0});
    std::vector<std::size_t> sorted = delivered.Indices;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 40u);
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_EQ(sorted[k], k);
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_TRUE(SameRecord(delivered.Records[k], RecordRun(Mixed(delivered.Indices[k])))) << delivered.Indices[k];
}

TEST(RunPool, NoRunsGiveNothing)
{
    EXPECT_TRUE(RunMixed(5, 5, TPoolSettings{4, TDeliveryOrder::Index, 0}).Indices.empty());
}

// While the first run goes on, the others may run only as far as the
// window: no more than Window runs are handed out and undelivered.
TEST(RunPool, RunsNoFurtherAheadThanTheWindow)
{
    std::atomic<bool> firstDelivered{false};
    std::atomic<std::size_t> furthestBefore{0};
    const std::atomic<bool> stop{false};
    RunPool(0, 30,
            [&](std::size_t index) {
                std::size_t seen = furthestBefore.load();
                while (!firstDelivered.load() && seen < index && !furthestBefore.compare_exchange_weak(seen, index)) {
                }
                // Run 0 waits until the others have gone as far as the window
                // lets them (2 s at most, whatever the machine's load), so
                // that its delivery cannot come first by chance.
                for (int waited = 0; index == 0 && furthestBefore.load() < 4 && waited < 2000; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Quick(0.0);
            },
            TPoolSettings{3, TDeliveryOrder::Index, 5},
            [&](std::size_t index, TRunRecord&&) {
                if (index == 0)
                    firstDelivered.store(true);
            },
            stop);
    EXPECT_EQ(furthestBefore.load(), 4u);
}

// A stop set while run 2 goes on ends it at its next progress report; no
// run starts after it, and what ran is delivered.
TEST(RunPool, StopsAtTheNextProgressReport)
{
    std::atomic<bool> stop{false};
    std::vector<std::size_t> indices;
    std::vector<TRunOutcome> outcomes;
    const bool allRan = RunPool(0, 10,
                                [&](std::size_t index) {
                                    if (index == 2)
                                        stop.store(true);
                                    return index == 2 ? kDefaults : Quick(0.0);
                                },
                                TPoolSettings{1, TDeliveryOrder::Index, 0},
                                [&](std::size_t index, TRunRecord&& record) {
                                    indices.push_back(index);
                                    outcomes.push_back(record.Outcome);
                                },
                                stop);
    EXPECT_FALSE(allRan);
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(outcomes,
              (std::vector<TRunOutcome>{TRunOutcome::Finished, TRunOutcome::Finished, TRunOutcome::Stopped}));

    indices.clear();
    EXPECT_FALSE(RunPool(0, 10, Mixed, TPoolSettings{4, TDeliveryOrder::Index, 0},
                         [&](std::size_t index, TRunRecord&&) { indices.push_back(index); }, stop));
    EXPECT_TRUE(indices.empty());
}

// A failure of the sink or of the inputs ends the pool and comes back to the caller.
TEST(RunPool, PassesOnAFailureOnceTheThreadsHaveEnded)
{
    const std::atomic<bool> stop{false};
    std::size_t delivered = 0;
    EXPECT_THROW(RunPool(0, 200, Mixed, TPoolSettings{4, TDeliveryOrder::Index, 0},
                         [&](std::size_t index, TRunRecord&&) {
                             ++delivered;
                             if (index == 3)
                                 throw std::runtime_error("disk full");
                         },
                         stop),
                 std::runtime_error);
    EXPECT_EQ(delivered, 4u);

    EXPECT_THROW(RunPool(0, 200,
                         [](std::size_t index) {
                             if (index == 50)
                                 throw std::invalid_argument("no such run");
                             return Quick(0.0);
                         },
                         TPoolSettings{4, TDeliveryOrder::Completion, 0}, [](std::size_t, TRunRecord&&) {}, stop),
                 std::invalid_argument);
}

// Run 0 is under way when the inputs of run 1 fail; cut short by that
// failure, it must not reach the sink as if it were a result (a kept run
// that a resumed study would take as whole).
TEST(RunPool, DeliversNoRunCutShortByAFailure)
{
    const std::atomic<bool> stop{false};
    const TRunJob waitForStop = [](const TOrbitInputs& inputs, const TRunProgress& progress) {
        TRunRecord record;
        record.Inputs = inputs;
        while (progress(0.0))
            std::this_thread::yield();
        record.Outcome = TRunOutcome::Stopped;
        return record;
    };
    std::vector<TRunOutcome> delivered;
    EXPECT_THROW(RunPool(0, 2,
                         [](std::size_t index) {
                             if (index == 1)
                                 throw std::invalid_argument("no such run");
                             return Quick(0.0);
                         },
                         TPoolSettings{2, TDeliveryOrder::Index, 0},
                         [&](std::size_t, TRunRecord&& record) { delivered.push_back(record.Outcome); }, stop,
                         waitForStop),
                 std::invalid_argument);
    EXPECT_EQ(delivered, std::vector<TRunOutcome>{});
}

} // namespace

namespace {

// A cgroup tree under a scratch folder, with the files the quota is read from.
class TCgroupTree {
public:
    TCgroupTree()
    {
        char pattern[] = "/tmp/kestrova-cgroup-test.XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~TCgroupTree() { std::filesystem::remove_all(root_); }
    const std::string& Root() const { return root_; }

    void Write(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        std::ofstream(root_ + path) << text;
    }

private:
    std::string root_;
};

const char* const kV1Mounts = "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                              "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
                              "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";
const char* const kV1Cgroups = "3:cpuset:/\n2:cpu,cpuacct:/slurm/job7\n0::/\n";
const char* const kV2Mounts = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

// The quota of the cgroup and of every ancestor, in whole CPUs rounded up,
// the smallest; none at all gives 0.
TEST(DefaultWorkerCount, CgroupQuotaIsTheSmallestUpTheTree)
{
    struct Case {
        const char* name;
        const char* mounts;
        const char* cgroups;
        std::vector<std::pair<std::string, std::string>> files;
        unsigned cpus;
    };
    const std::string v1 = "/sys/fs/cgroup/cpu,cpuacct";
    const std::string v2 = "/sys/fs/cgroup";
    const Case cases[] = {
        {"v1, no quota", kV1Mounts, kV1Cgroups,
         {{v1 + "/slurm/job7/cpu.cfs_quota_us", "-1\n"}, {v1 + "/slurm/job7/cpu.cfs_period_us", "100000\n"}},
         0},
        {"v1, 2.5 CPUs rounded up", kV1Mounts, kV1Cgroups,
         {{v1 + "/slurm/job7/cpu.cfs_quota_us", "250000\n"}, {v1 + "/slurm/job7/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v1, the parent's smaller quota", kV1Mounts, kV1Cgroups,
         {{v1 + "/slurm/job7/cpu.cfs_quota_us", "800000\n"},
          {v1 + "/slurm/job7/cpu.cfs_period_us", "100000\n"},
          {v1 + "/slurm/cpu.cfs_quota_us", "200000\n"},
          {v1 + "/slurm/cpu.cfs_period_us", "100000\n"},
          {v1 + "/cpu.cfs_quota_us", "-1\n"},
          {v1 + "/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v2, max", kV2Mounts, "0::/user.slice/job\n", {{v2 + "/user.slice/job/cpu.max", "max 100000\n"}}, 0},
        {"v2, the grandparent's quota", kV2Mounts, "0::/user.slice/job\n",
         {{v2 + "/user.slice/job/cpu.max", "max 100000\n"}, {v2 + "/cpu.max", "150000 100000\n"}}, 2},
        {"v2 in a cgroup namespace", "30 25 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         "0::/kubepods/pod1\n", {{v2 + "/cpu.max", "400000 100000\n"}}, 4},
        {"v2, a cgroup whose name begins as the mount's top",
         "30 25 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "0::/kubepods/pod12\n", {}, 0},
        {"v2 path, no cgroup2 mount", kV1Mounts, "0::/\n", {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TCgroupTree tree;
        for (const auto& file : k.files)
            tree.Write(file.first, file.second);
        EXPECT_EQ(CgroupCpuQuota(k.cgroups, k.mounts, tree.Root()), k.cpus);
    }
}

// The affinity mask is what `taskset -c 0,1` sets for a program.
TEST(DefaultWorkerCount, FollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    if (!CPU_ISSET(0, &saved) || !CPU_ISSET(1, &saved))
        GTEST_SKIP() << "needs CPUs 0 and 1";
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned underTaskset = DefaultWorkerCount();
    sched_setaffinity(0, sizeof saved, &saved);
    // A machine's own cgroup quota may cap it further.
    const auto text = [](const char* path) {
        std::ostringstream content;
        content << std::ifstream(path).rdbuf();
        return content.str();
    };
    const unsigned quota = CgroupCpuQuota(text("/proc/self/cgroup"), text("/proc/self/mountinfo"), "");
    EXPECT_EQ(underTaskset, quota == 0 ? 2u : std::min(2u, quota));
}

// In a child process as a user of its own, limited to `threads` processes
// and threads, runs 16 quick runs on 8 workers; exits 0 if the pool behaved
// as `check` says.
template <class TCheck>
int InChildWithThreadLimit(rlim_t threads, TCheck check)
{
    const pid_t child = fork();
    if (child == 0) {
        // A user nothing else runs as, so the count is the child's own.
        const uid_t loneUser = 54329;
        const rlimit limit{threads, threads};
        if (setgid(loneUser) != 0 || setuid(loneUser) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(90);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Workers that cannot be made: the sweep goes on with those that were, after
// telling how many; with none, TWorkersUnavailable and not one run.
TEST(RunPool, GoesOnWithTheThreadsThatStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a user of its own";
    const std::atomic<bool> stop{false};
    const TRunInputsAt inputsAt = [](std::size_t index) { return Quick(0.1 * static_cast<double>(index)); };
    // The process itself counts (and a sanitizer's own thread): a limit of 4
    // leaves room for two or three workers.
    const int some = InChildWithThreadLimit(4, [&] {
        unsigned told = 0;
        std::vector<std::size_t> indices;
        const bool complete =
            RunPool(0, 16, inputsAt, TPoolSettings{8, TDeliveryOrder::Index, 0},
                    [&](std::size_t index, TRunRecord&& record) {
                        if (SameRecord(record, RecordRun(inputsAt(index))))
                            indices.push_back(index);
                    },
                    stop, {}, [&](unsigned started, unsigned wanted, int error) {
                        told = started >= 1 && started < wanted && wanted == 8 && error == EAGAIN ? 1 : 2;
                    });
        if (told != 1)
            return 10 + static_cast<int>(told);
        return complete && indices.size() == 16 && std::is_sorted(indices.begin(), indices.end()) ? 0 : 20;
    });
    EXPECT_EQ(some, 0);
    const int none = InChildWithThreadLimit(1, [&] {
        std::size_t runs = 0;
        try {
            RunPool(0, 16, inputsAt, TPoolSettings{8, TDeliveryOrder::Index, 0},
                    [&](std::size_t, TRunRecord&&) { ++runs; }, stop);
        } catch (const TWorkersUnavailable& error) {
            return error.Error == EAGAIN && runs == 0 ? 0 : 30;
        }
        return 31;
    });
    EXPECT_EQ(none, 0);
}

// The threads of this process now.
std::size_t ThreadCount()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// With the estimate, a run's companion is a part of the pool's work: two
// workers are all the threads beside the calling one, whether the runs keep
// both busy or one run alone lends its companion to the idle worker.
TEST(RunPool, CompanionsShareTheWorkers)
{
    const std::atomic<bool> stop{false};
    const TStudyOptions options{false, true, false, false};
    // A 20-s step: a progress report in every run and three in its companion.
    const TRunInputsAt inputsAt = [](std::size_t index) {
        TOrbitInputs inputs = Quick(0.1 * static_cast<double>(index));
        inputs.Step = 20.0;
        return inputs;
    };
    std::atomic<std::size_t> most{0};
    const TRunJob job = [&](const TOrbitInputs& inputs, const TRunProgress& progress) {
        return StudyRun(inputs, options, [&](double done) {
            const std::size_t now = ThreadCount();
            for (std::size_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            return progress(done);
        });
    };
    TPoolSettings settings{2, TDeliveryOrder::Index, 0};
    settings.PartsPerRun = StudyRunParts(options);
    // A sanitizer may keep a thread of its own.
    const std::size_t before = ThreadCount();
    for (const std::size_t runs : {8u, 1u}) {
        SCOPED_TRACE(testing::Message() << runs << " runs");
        most = 0;
        std::size_t delivered = 0;
        EXPECT_TRUE(RunPool(0, runs, inputsAt, settings,
                            [&](std::size_t, TRunRecord&& record) {
                                delivered += record.Accuracy && record.Accuracy->StepError ? 1 : 0;
                            },
                            stop, job));
        EXPECT_EQ(delivered, runs);
        EXPECT_EQ(most.load(), before + 2);
    }
}

} // namespace
