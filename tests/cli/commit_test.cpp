// How an output file is made and committed beside other writers: threads
// of the same process making files, a file system without locks, two
// studies writing one FILE, a rename the folder refuses.

#include "tests/cli/program_run.h"

#include "study/new_file_mode.h"
#include "study/output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A user nothing else runs as.
constexpr uid_t kOtherUser = 54323;

const std::vector<std::string> kRun = {"--step", "40", "--summary"};

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

// Files another thread makes while outputs are committed get the mode the
// umask gives, and so does every committed file.
TEST(KestrovaRunCommit, OtherThreadsKeepTheUmask)
{
    const mode_t expected = 0666 & ~ProcessUmask();
    ASSERT_EQ(NewFileMode(), expected);
    const TScratchFolder folder;
    std::atomic<bool> done{false};
    std::atomic<int> wrongMode{0};
    std::thread maker([&] {
        const std::string path = folder / "other";
        while (!done.load()) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat status;
            if (fd >= 0 && fstat(fd, &status) == 0 && (status.st_mode & 07777) != expected)
                ++wrongMode;
            if (fd >= 0)
                close(fd);
            unlink(path.c_str());
        }
    });
    int wrongCommits = 0;
    for (int k = 0; k < 1000; ++k) {
        const std::string path = folder / "x.csv";
        TOutput output(path);
        output.Write("a\n");
        output.Commit();
        wrongCommits += ModeOf(path) != expected;
        unlink(path.c_str());
    }
    done = true;
    maker.join();
    EXPECT_EQ(wrongMode.load(), 0);
    EXPECT_EQ(wrongCommits, 0);
}

// Where the file system refuses every lock (NFS without its lock daemon),
// the start ends with the reason, leaving no file: the lock of the
// output's temporary file, or of the kept runs.
TEST(KestrovaRunCommit, FileSystemWithoutLocksEndsTheStart)
{
    struct Case {
        const char* what;
        const char* refused; // which flock calls fail
        std::vector<std::string> options;
        std::string message; // after the folder
    };
    const Case cases[] = {
        {"the output", "1+", kRun, "x.csv': нет доступных блокировок файлов"},
        {"the kept runs", "3+", With(kRun, {"--resume"}), "x.csv.resume': нет доступных блокировок файлов"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TScratchFolder folder;
        std::vector<std::string> launcher = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock",
                                             "-e", std::string("inject=flock:error=ENOLCK:when=") + k.refused, "--"};
#if defined(__SANITIZE_ADDRESS__)
        // The leak check cannot run under ptrace.
        launcher.insert(launcher.begin(), {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
        TProgram program(With(k.options, {"-o", folder / "x.csv"}), launcher);
        const TProgramResult result = program.Wait();
        if (result.Err.find("strace:") != std::string::npos)
            GTEST_SKIP() << "no strace here: " << result.Err;
        EXPECT_EQ(result.Status, 3);
        const std::string doing = std::string(k.what) == "the output" ? "записать" : "заблокировать";
        EXPECT_EQ(result.Err, "kestrova-run: не удалось " + doing + " '" + folder.Path() + "/" + k.message + "\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{});
    }
}

// Two studies writing one FILE at once: whichever is renamed last, FILE has
// that study's descriptor beside it.
TEST(KestrovaRunCommit, TwoWritersLeaveAFileWithItsOwnDescriptor)
{
    const TScratchFolder folder;
    const std::string path = folder / "x.csv";
    int mismatched = 0;
    for (int pair = 0; pair < 40; ++pair) {
        TProgram first(With(kRun, {"-e", "0.005", "-o", path}));
        TProgram second(With(kRun, {"-e", "0.006", "-o", path}));
        ASSERT_EQ(first.Wait().Status, 0);
        ASSERT_EQ(second.Wait().Status, 0);
        const bool fileIsSecond = FileText(path).find(",0.006,") != std::string::npos;
        const bool descriptorIsSecond = FileText(folder / "x.datapackage.json").find("\"0.006\"") != std::string::npos;
        mismatched += fileIsSecond != descriptorIsSecond;
    }
    EXPECT_EQ(mismatched, 0);
}

// A folder that refuses the data's rename (sticky, FILE another user's)
// after the descriptor's went through: both stay as they were.
TEST(KestrovaRunCommit, RefusedRenameKeepsTheEarlierDescriptor)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    const TScratchFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
    const std::string path = folder / "x.csv";
    const std::string descriptor = folder / "x.datapackage.json";
    std::ofstream(path) << "earlier\n";
    std::ofstream(descriptor) << "{\"earlier\": true}\n";
    // FILE writable by all but owned by root; its descriptor the user's own.
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chown(descriptor.c_str(), kOtherUser, kOtherUser), 0);
    TProgram program(With(kRun, {"-o", path}), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kOtherUser),
                                                "--regid=" + std::to_string(kOtherUser), "--clear-groups", "--"});
    const TProgramResult result = program.Wait();
    EXPECT_EQ(result.Status, 3);
    EXPECT_EQ(result.Err, "kestrova-run: не удалось записать '" + path + "': нет прав доступа\n");
    EXPECT_EQ(FileText(path), "earlier\n");
    EXPECT_EQ(FileText(descriptor), "{\"earlier\": true}\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));
}
