// kestrova-run in other people's folders and under a batch system's limits:
// how it replaces files, how signals end it, how many threads it starts.

#include "tests/cli/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kEarlier = "earlier\n";

// Some 2,360 rows, about 160 kB: more than the small full file system holds.
const std::vector<std::string> kOutputRun = {"--step", "200", "--mode", "axis-minus-radius"};

// Some 75 s of runs on two threads, if nothing stopped them.
const std::vector<std::string> kLongSweep = {"--sweep", "angle=0:1:500"};

// A user and group nothing else runs as.
constexpr uid_t kOtherUser = 54321;

void WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// A temporary file of kestrova-run's in `folder`.
bool HasTemporary(const TScratchFolder& folder)
{
    for (const std::string& name : folder.Names()) {
        if (name.front() == '.')
            return true;
    }
    return false;
}

mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A tmpfs of 16 kB mounted on a folder, for a full disk; unmounted at the end.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const std::string& folder) : folder_(folder)
    {
        mkdir(folder_.c_str(), 0755);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=16k") == 0;
    }
    ~TSmallFileSystem()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};

// Every way --output can meet the file system: the status, the message, the
// target's mode, owner and content after, and nothing else left in the folder.
TEST(KestrovaRunFiles, ReplacingKeepsTheFileAndRefusesWhatItMayNotWrite)
{
    const bool root = geteuid() == 0;
    const std::string output = RunProgram(kOutputRun).Out;
    ASSERT_GT(output.size(), 100000u);
    struct Case {
        const char* name;
        // Makes the fixture in the folder; gives the --output argument.
        std::function<std::string(const TScratchFolder&)> prepare;
        bool asOtherUser; // run as kOtherUser (the case needs root to set up)
        bool needsRoot;
        int status;
        const char* reason; // the system's reason, for status 3
        const char* target; // the file whose mode, owner and content are checked
        bool written;       // target holds the output, else it is as before
        mode_t mode;
        uid_t owner; // ~0: the test's own user
        std::vector<std::string> names;
        const char* subFolder = ""; // the folder whose names are listed
    };
    const uid_t self = ~0u;
    const Case cases[] = {
        {"new", [](const TScratchFolder& f) { return f / "x.csv"; }, false, false, 0, "", "x.csv", true,
         NewFileMode(), self, {"x.csv", "x.datapackage.json"}},
        {"existing 0600 of another owner",
         [](const TScratchFolder& f) {
             WriteFile(f / "x.csv", kEarlier, 0600);
             chown((f / "x.csv").c_str(), kOtherUser, kOtherUser);
             return f / "x.csv";
         },
         false, true, 0, "", "x.csv", true, 0600, kOtherUser, {"x.csv", "x.datapackage.json"}},
        {"read-only, another user's writable folder",
         [](const TScratchFolder& f) {
             chmod(f.Path().c_str(), 0777);
             WriteFile(f / "x.csv", kEarlier, 0444);
             return f / "x.csv";
         },
         true, true, 3, "нет прав доступа", "x.csv", false, 0444, self, {"x.csv"}},
        // Root may write a file whatever its mode: it is replaced and stays 0444.
        {"read-only, as root",
         [](const TScratchFolder& f) {
             WriteFile(f / "x.csv", kEarlier, 0444);
             return f / "x.csv";
         },
         false, true, 0, "", "x.csv", true, 0444, self, {"x.csv", "x.datapackage.json"}},
        {"symbolic link",
         [](const TScratchFolder& f) {
             WriteFile(f / "target.csv", kEarlier, 0640);
             symlink("target.csv", (f / "link.csv").c_str());
             return f / "link.csv";
         },
         false, false, 0, "", "target.csv", true, 0640, self, {"link.csv", "link.datapackage.json", "target.csv"}},
        {"symbolic link to a new file",
         [](const TScratchFolder& f) {
             symlink("new.csv", (f / "link.csv").c_str());
             return f / "link.csv";
         },
         false, false, 0, "", "new.csv", true, NewFileMode(), self, {"link.csv", "link.datapackage.json", "new.csv"}},
        // The name written gets a new file; the other name keeps the old one.
        {"hard link",
         [](const TScratchFolder& f) {
             WriteFile(f / "x.csv", kEarlier, 0644);
             link((f / "x.csv").c_str(), (f / "other.csv").c_str());
             return f / "x.csv";
         },
         false, false, 0, "", "other.csv", false, 0644, self, {"other.csv", "x.csv", "x.datapackage.json"}},
        {"full disk",
         [](const TScratchFolder& f) {
             WriteFile(f / "full/x.csv", kEarlier, 0644);
             return f / "full/x.csv";
         },
         false, true, 3, "на диске нет места", "full/x.csv", false, 0644, self, {"x.csv"}, "full"},
        {"missing folder", [](const TScratchFolder& f) { return f / "missing/x.csv"; }, false, false, 3,
         "нет такого файла или папки", "", false, 0, self, {}},
        {"a folder",
         [](const TScratchFolder& f) {
             mkdir((f / "x.csv").c_str(), 0755);
             return f / "x.csv";
         },
         false, false, 3, "это папка", "", false, 0, self, {"x.csv"}},
    };
    std::string notRun; // the cases this machine cannot set up
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.needsRoot && !root) {
            notRun += std::string(" '") + k.name + "' (needs root)";
            continue;
        }
        const TScratchFolder folder;
        std::optional<TSmallFileSystem> small;
        if (*k.subFolder != '\0')
            small.emplace(folder / k.subFolder);
        if (small && !small->Mounted()) {
            notRun += std::string(" '") + k.name + "' (cannot mount a tmpfs: " + std::strerror(errno) + ")";
            continue;
        }
        const std::string path = k.prepare(folder);
        std::vector<std::string> launcher;
        if (k.asOtherUser)
            launcher = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kOtherUser),
                        "--regid=" + std::to_string(kOtherUser), "--clear-groups", "--"};
        const TProgramResult result = TProgram(With(kOutputRun, {"--output", path}), launcher).Wait();
        EXPECT_EQ(result.Status, k.status);
        EXPECT_EQ(result.Out, "");
        if (k.status == 3)
            EXPECT_EQ(result.Err, "kestrova-run: не удалось записать '" + path + "': " + k.reason + "\n");
        else
            EXPECT_EQ(result.Err, "");
        if (*k.target != '\0') {
            struct stat status;
            ASSERT_EQ(stat((folder / k.target).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, k.mode);
            EXPECT_EQ(status.st_uid, k.owner == self ? geteuid() : k.owner);
            EXPECT_EQ(status.st_gid, k.owner == self ? getegid() : k.owner);
            EXPECT_EQ(FileText(folder / k.target), k.written ? output : kEarlier);
        }
        if (std::string(k.name) == "hard link") {
            EXPECT_EQ(FileText(folder / "x.csv"), output);
        }
        if (std::string(k.name).rfind("symbolic link", 0) == 0) {
            struct stat status;
            EXPECT_EQ(lstat((folder / "link.csv").c_str(), &status), 0);
            EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
        }
        std::vector<std::string> names = folder.Names();
        if (*k.subFolder != '\0') {
            names.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder / k.subFolder))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
        }
        EXPECT_EQ(names, k.names);
    }
    if (!notRun.empty())
        GTEST_SKIP() << "not run:" << notRun;
}

// The modes of the temporary files while they are written.
std::vector<mode_t> TemporaryModes(const TScratchFolder& folder)
{
    std::vector<mode_t> modes;
    for (const std::string& name : folder.Names()) {
        struct stat status;
        if (name.front() == '.' && stat((folder / name).c_str(), &status) == 0)
            modes.push_back(status.st_mode & 07777);
    }
    return modes;
}

// Every stop signal, to a sweep writing a file over an earlier one: the
// process dies by that signal, and only the earlier files are left, as they
// were. Until then the data are as private as the files they replace.
TEST(KestrovaRunSignals, EachSignalLeavesNothingAndEndsTheProcess)
{
    // Those whose default action dumps core: no core file here.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGPIPE}) {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer runs a SIGPIPE's handler at once, as for a fault,
        // and one sent from outside at any moment can crash its runtime.
        if (signal == SIGPIPE)
            continue;
#endif
        SCOPED_TRACE(strsignal(signal));
        const TScratchFolder folder;
        WriteFile(folder / "x.csv", kEarlier, 0640);
        WriteFile(folder / "x.datapackage.json", kEarlier, 0640);
        TProgram program(With(kLongSweep, {"--jobs", "2", "--output", folder / "x.csv"}));
        // Made 0600, then given the mode of the file each replaces.
        ASSERT_TRUE(WaitUntil([&] { return TemporaryModes(folder) == std::vector<mode_t>{0640, 0640}; }))
            << "no temporary files with the earlier files' mode";
        kill(program.Pid(), signal);
        const TProgramResult result = program.Wait();
        EXPECT_EQ(result.Signal, signal);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));
        EXPECT_EQ(FileText(folder / "x.csv"), kEarlier);
    }
}

// A batch system's file-size limit: the write fails, the message says so in
// Russian, nothing is left, and the process ends by the limit's signal.
TEST(KestrovaRunSignals, FileSizeLimitIsAnOutputFailure)
{
    const TScratchFolder folder;
    WriteFile(folder / "x.csv", kEarlier, 0644);
    const std::vector<std::string> limit = {"/usr/bin/prlimit", "--fsize=1000", "--core=0", "--"};
    const TProgramResult result = TProgram(With(kOutputRun, {"--output", folder / "x.csv"}), limit).Wait();
    EXPECT_EQ(result.Signal, SIGXFSZ);
    EXPECT_EQ(result.Err, "kestrova-run: не удалось записать '" + folder / "x.csv" + "': файл слишком большой\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x.csv"});
    EXPECT_EQ(FileText(folder / "x.csv"), kEarlier);
}

// Ctrl+C in a terminal sends SIGINT to the whole foreground process group:
// the shell running a loop over kestrova-run and the run under way. The
// shell ends the loop only if the run died of it.
TEST(KestrovaRunSignals, CtrlCStopsAShellLoop)
{
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        SCOPED_TRACE(shell);
        const TScratchFolder folder;
        const std::string loop = "for i in 1 2 3; do echo $i >> '" + folder / "started" + "'; '" KESTROVA_RUN
                                 "' --sweep angle=0:1:500 --jobs 2 --output '" + folder / "x.csv" + "'; done";
        const char* argv[] = {shell, "-c", loop.c_str(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // SIGINT at its default in the shell, as in a terminal, though this
        // test may run in the background, where it is ignored.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t group = -1;
        ASSERT_EQ(posix_spawn(&group, shell, nullptr, &attributes, const_cast<char**>(argv), environ), 0);
        posix_spawnattr_destroy(&attributes);
        const bool running = WaitUntil([&] { return HasTemporary(folder); });
        kill(-group, SIGINT);
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(group, &status, WNOHANG) == group; });
        if (!ended) {
            kill(-group, SIGKILL);
            waitpid(group, &status, 0);
        }
        EXPECT_TRUE(running) << "no temporary file";
        EXPECT_TRUE(ended) << "the loop went on";
        EXPECT_EQ(FileText(folder / "started"), "1\n");
        // A shell that took the signal before it began to wait has ended at
        // once; the run, which took it too, may still be removing its files.
        const std::vector<std::string> left{"started"};
        EXPECT_TRUE(WaitUntil([&] { return folder.Names() == left; }));
        EXPECT_EQ(folder.Names(), left);
        kill(-group, SIGKILL);
    }
}

std::size_t ThreadCount(pid_t pid)
{
    std::size_t threads = 0;
    std::error_code gone;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", gone), end;
         !gone && it != end; it.increment(gone))
        ++threads;
    return threads;
}

// The threads of kestrova-run besides its workers: the main one, and
// ThreadSanitizer's own.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kOtherThreads = 2;
#else
constexpr std::size_t kOtherThreads = 1;
#endif

// Under `taskset -c 0,1` the default is two workers.
TEST(KestrovaRunThreads, DefaultWorkersFollowTheAffinityMask)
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
    const TScratchFolder folder;
    TProgram program(With(kLongSweep, {"--output", folder / "x.csv"}));
    sched_setaffinity(0, sizeof saved, &saved);
    ASSERT_TRUE(WaitUntil([&] { return ThreadCount(program.Pid()) >= kOtherThreads + 2; }));
    // Every worker is made before the first run ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ThreadCount(program.Pid()), kOtherThreads + 2);
}

// A batch system's virtual-memory limit of 1,000,000 kB: 64 workers, and
// the 100 that once failed there, run with nothing to say and give what
// one worker gives.
TEST(KestrovaRunThreads, ManyWorkersRunUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
    const std::vector<std::string> sweep = {"--sweep", "angle=0:6.2832:100", "--step", "300", "--summary"};
    const std::string oneWorker = RunProgram(With(sweep, {"--jobs", "1"})).Out;
    for (const char* workers : {"64", "100"}) {
        SCOPED_TRACE(workers);
        rlimit saved;
        getrlimit(RLIMIT_AS, &saved);
        const rlimit limited{1000000ul * 1024, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
        TProgram program(With(sweep, {"--jobs", workers}));
        setrlimit(RLIMIT_AS, &saved);
        const TProgramResult result = program.Wait();
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(result.Out, oneWorker);
    }
}

// Ever smaller address-space limits, up from where the program can load at
// all: out of memory is a run's outcome or one line, always in Russian, and
// never the library's English name for it.
TEST(KestrovaRunThreads, OutOfMemoryIsSaidInRussian)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
    // Some 70,000 points kept: a run that needs memory as it goes.
    const std::vector<std::string> run = {"--step", "0.5", "--mode", "axis-minus-radius", "--jobs", "1"};
    bool toldOutOfMemory = false;
    bool ran = false;
    for (unsigned long kb = 4000; kb <= 65536 && !ran; kb += 50) {
        const TProgramResult result =
            TProgram(run, {"/usr/bin/prlimit", "--as=" + std::to_string(kb * 1024), "--"}).Wait();
        // Too little to load the program's libraries: the loader's words, not ours.
        if (result.Status == 127)
            continue;
        SCOPED_TRACE(testing::Message() << kb << " kB: " << result.Err);
        EXPECT_EQ(result.Err.find("bad_alloc"), std::string::npos);
        EXPECT_EQ(result.Err.find("std::"), std::string::npos);
        toldOutOfMemory = toldOutOfMemory || result.Err.find("не хватает памяти") != std::string::npos;
        ran = result.Status == 0;
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(toldOutOfMemory);
}

// A process limit that leaves room for only some workers: one Russian line
// says how many started and why, and the output is that of one worker.
TEST(KestrovaRunThreads, FewerWorkersAreToldInRussian)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a user of its own";
    const std::vector<std::string> sweep = {"--sweep", "angle=0:1:16", "--step", "300", "--summary"};
    const std::string oneWorker = RunProgram(With(sweep, {"--jobs", "1"})).Out;
    // A user no other test runs as, so that its count is this process
    // alone: a limit of kOtherThreads + 2 leaves room for one or two workers.
    const uid_t loneUser = 54330;
    const std::vector<std::string> launcher = {"/usr/bin/setpriv", "--reuid=" + std::to_string(loneUser),
                                               "--regid=" + std::to_string(loneUser), "--clear-groups",
                                               "/usr/bin/prlimit", "--nproc=" + std::to_string(kOtherThreads + 2),
                                               "--"};
    const TProgramResult result = TProgram(With(sweep, {"--jobs", "8"}), launcher).Wait();
    EXPECT_EQ(result.Status, 0);
    EXPECT_NE(result.Err.find(" из 8 (ресурс временно недоступен); прогоны идут на них\n"), std::string::npos)
        << result.Err;
    EXPECT_EQ(result.Out, oneWorker);
}

// With room for its one worker and no thread more, a run with the step's
// error estimate makes its companion after itself: the same bytes.
TEST(KestrovaRunThreads, CompanionWithoutAThreadToSpareRunsAfterTheRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take a user of its own";
    const std::vector<std::string> run = {"--step", "40", "--error", "--smooth", "--jobs", "1"};
    const std::string unlimited = RunProgram(run).Out;
    const uid_t loneUser = 54331;
    const std::vector<std::string> launcher = {"/usr/bin/setpriv", "--reuid=" + std::to_string(loneUser),
                                               "--regid=" + std::to_string(loneUser), "--clear-groups",
                                               "/usr/bin/prlimit", "--nproc=" + std::to_string(kOtherThreads + 1),
                                               "--"};
    const TProgramResult result = TProgram(run, launcher).Wait();
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, unlimited);
    EXPECT_NE(unlimited.find("\nerror,"), std::string::npos);
}

} // namespace
