// kestrova-run's output as a shell user points it: standard output, an
// open descriptor, a pipe, a FIFO; and what a replaced file keeps.

#include "tests/cli/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A user and group nothing else runs as.
constexpr uid_t kOtherUser = 54322;

// One short run.
const std::vector<std::string> kRun = {"--step", "40"};
// Many runs, some 150 kB each: more than a pipe holds.
const std::vector<std::string> kLongSweep = {"--sweep", "angle=0:1:500", "--mode", "axis-minus-radius",
                                             "--jobs", "2"};

// kestrova-run under `sh -c script`, where "$@" is the program and its arguments.
std::vector<std::string> Shell(const std::string& script) { return {"/bin/sh", "-c", script, "sh"}; }

// True once `pid` has ended, without reaping it.
bool Ended(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::string Notice(const std::string& path)
{
    return "kestrova-run: '" + path + "' — не обычный файл; описание .datapackage.json рядом не пишется\n";
}

// Every way of naming a stream: the CSV goes through it as it is, nothing
// is made beside it, and an earlier file behind a ">>" keeps its lines.
TEST(KestrovaRunStreams, StreamTargetsAreWrittenInPlace)
{
    const std::string csv = RunProgram(kRun).Out;
    ASSERT_NE(csv, "");
    struct Case {
        const char* what;
        std::string script; // writes the output to "$F" in the folder
        std::string notice; // on standard error
        std::string earlier = "";
        bool otherUser = false; // run by a user who may not write beside /dev/stdout; needs root
    };
    const Case cases[] = {
        {"-", "\"$@\" -o - | cat > \"$F\"", ""},
        {"/dev/stdout into a pipe", "\"$@\" -o /dev/stdout | cat > \"$F\"", Notice("/dev/stdout")},
        {"/dev/stdout into >>", "\"$@\" -o /dev/stdout >> \"$F\"", Notice("/dev/stdout"), "earlier\n"},
        {"/dev/stdout into >> as another user", "\"$@\" -o /dev/stdout >> \"$F\"", Notice("/dev/stdout"),
         "earlier\n", true},
        {"/dev/stderr into >>", "\"$@\" -o /dev/stderr 2>> \"$F\"", "", "earlier\n"},
        {"/dev/fd/3 into >>", "\"$@\" -o /dev/fd/3 3>> \"$F\"", Notice("/dev/fd/3"), "earlier\n"},
        {"/proc/self/fd/1 into >>", "\"$@\" -o /proc/self/fd/1 >> \"$F\"", Notice("/proc/self/fd/1"), "earlier\n"},
        // Other spellings of the same descriptors.
        {"//dev/stdout into >>", "\"$@\" -o //dev/stdout >> \"$F\"", Notice("//dev/stdout"), "earlier\n"},
        {"/dev/./stdout into >>", "\"$@\" -o /dev/./stdout >> \"$F\"", Notice("/dev/./stdout"), "earlier\n"},
        {"a link to /dev/stdout into >>", "ln -s /dev/stdout L && \"$@\" -o L >> \"$F\"; s=$?; rm L; exit $s",
         Notice("L"), "earlier\n"},
        {"/proc/thread-self/fd/1 into >>", "\"$@\" -o /proc/thread-self/fd/1 >> \"$F\"",
         Notice("/proc/thread-self/fd/1"), "earlier\n"},
        {"a FIFO with a reader", "mkfifo p && { cat p > \"$F\" & \"$@\" -o p; s=$?; wait; rm p; exit $s; }",
         Notice("p")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.otherUser && geteuid() != 0)
            continue;
        const TScratchFolder folder;
        if (!k.earlier.empty())
            std::ofstream(folder / "F") << k.earlier;
        std::vector<std::string> launcher = Shell("cd '" + folder.Path() + "' && F=F && " + k.script);
        if (k.otherUser) {
            chmod(folder.Path().c_str(), 0777);
            chmod((folder / "F").c_str(), 0666);
            launcher.insert(launcher.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kOtherUser),
                                               "--regid=" + std::to_string(kOtherUser), "--clear-groups", "--"});
        }
        TProgram program(kRun, launcher);
        const TProgramResult result = program.Wait();
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"F"});
        // Standard error is the output itself for /dev/stderr.
        if (std::string(k.what).rfind("/dev/stderr", 0) == 0) {
            EXPECT_TRUE(FileText(folder / "F") == k.earlier + Notice("/dev/stderr") + csv);
        } else {
            EXPECT_EQ(result.Err, k.notice);
            EXPECT_TRUE(FileText(folder / "F") == k.earlier + csv);
        }
    }

    // A descriptor not open for writing is refused before any run.
    const TProgramResult closed = RunProgram(With(kRun, {"-o", "/dev/fd/7"}));
    EXPECT_EQ(closed.Status, 3);
    EXPECT_EQ(closed.Err, "kestrova-run: не удалось записать '/dev/fd/7': дескриптор не открыт для записи\n");
}

// A FIFO nobody opens, and a pipe nobody reads: each stop signal ends the
// wait at once, and the process by that signal.
TEST(KestrovaRunStreams, StopSignalsEndWaitsOnStreams)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const bool reader : {false, true}) {
            SCOPED_TRACE(testing::Message() << strsignal(signal) << (reader ? ", a reader that does not read" : ""));
            const TScratchFolder folder;
            const std::string fifo = folder / "p";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            int readEnd = -1;
            if (reader)
                readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            TProgram program(With(kLongSweep, {"-o", fifo}));
            if (reader) {
                // The pipe is full and the program blocked on it.
                ASSERT_TRUE(WaitUntil([&] {
                    int pending = 0;
                    return ioctl(readEnd, FIONREAD, &pending) == 0 && pending >= 32768;
                }));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(program.Pid(), signal);
            const bool ended = WaitUntil([&] { return Ended(program.Pid()); });
            if (!ended)
                kill(program.Pid(), SIGKILL);
            EXPECT_TRUE(ended);
            const TProgramResult result = program.Wait();
            EXPECT_EQ(result.Signal, signal);
            // Without a reader the output is not open yet, so nothing is said of it.
            EXPECT_EQ(result.Err, reader ? Notice(fifo) : "");
            EXPECT_EQ(folder.Names(), std::vector<std::string>{"p"});
            if (readEnd >= 0)
                close(readEnd);
        }
    }
}

// Standard error piped to a reader that goes away (a sweep with faulting
// runs, its messages piped to head -1): the process removes its temporary
// files and ends by SIGPIPE, leaving nothing.
TEST(KestrovaRunStreams, ClosedStandardErrorLeavesNothing)
{
    const TScratchFolder folder;
    const std::string fifo = folder / "err";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    const TScratchFolder output;
    // Every third run faults, and says so on standard error.
    TProgram program({"--sweep", "angle=0:1:300", "--sweep", "eccentricity=0.005:0.9:3", "--step", "20", "--jobs",
                      "2", "-o", output / "x.csv"},
                     Shell("exec \"$@\" 2> '" + fifo + "'"));
    char line[256];
    ASSERT_TRUE(WaitUntil([&] { return read(readEnd, line, sizeof line) > 0; })) << "no failure line";
    close(readEnd);
    const TProgramResult result = program.Wait();
    EXPECT_EQ(result.Signal, SIGPIPE);
    EXPECT_EQ(output.Names(), std::vector<std::string>{});
}

// Standard error that nobody reads (`2>&1 | less`, the pager not paging):
// a stop signal ends the wait on it, and nothing is left.
TEST(KestrovaRunStreams, StopEndsABlockedStandardError)
{
    const TScratchFolder folder;
    const std::string fifo = folder / "err";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    const TScratchFolder output;
    // Each run fails at once and says so: far more than a pipe holds.
    TProgram program({"--sweep", "eccentricity=1.5:2:5000", "--summary", "--jobs", "2", "-o", output / "x.csv"},
                     Shell("exec \"$@\" 2> '" + fifo + "'"));
    int queued = 0;
    ASSERT_TRUE(WaitUntil([&] { return ioctl(readEnd, FIONREAD, &queued) == 0 && queued >= 60000; }))
        << "the pipe never filled";
    kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return Ended(program.Pid()); })) << "SIGTERM did not end the write";
    EXPECT_EQ(program.Wait().Signal, SIGTERM);
    close(readEnd);
    EXPECT_EQ(output.Names(), std::vector<std::string>{});
}

// With standard error closed, the lines meant for it go nowhere, never
// into the output, which a file the program opened would otherwise take.
TEST(KestrovaRunStreams, ClosedDescriptorsAreNotTakenByFiles)
{
    const TScratchFolder output;
    const TProgramResult result = TProgram({"--sweep", "eccentricity=0.005:1.5:2", "--summary", "-o", output / "x.csv"},
                                           Shell("exec \"$@\" 2>&-"))
                                      .Wait();
    EXPECT_EQ(result.Status, 1);
    const std::string text = FileText(output / "x.csv");
    EXPECT_EQ(text.find("kestrova-run"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

// A replaced file keeps its ACL and its other extended attributes.
TEST(KestrovaRunStreams, ReplacedFileKeepsExtendedAttributes)
{
    const TScratchFolder folder;
    const std::string path = folder / "x.csv";
    std::ofstream(path) << "earlier\n";
    chmod(path.c_str(), 0640);
    // user::rw- user:daemon:rw- group::r-- mask::rw- other::---
    struct Entry {
        std::uint16_t Tag, Perm;
        std::uint32_t Id;
    };
    struct Acl {
        std::uint32_t Version = 2;
        Entry Entries[5] = {{0x01, 6, ~0u}, {0x02, 6, 1}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    } acl;
    static_assert(sizeof(Acl) == 44, "the kernel's ACL layout");
    if (setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    ASSERT_EQ(setxattr(path.c_str(), "user.origin", "lab", 3, 0), 0) << std::strerror(errno);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    ASSERT_EQ(RunProgram(With(kRun, {"-o", path})).Status, 0);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    Acl kept{};
    EXPECT_EQ(getxattr(path.c_str(), "system.posix_acl_access", &kept, sizeof kept), ssize_t{sizeof acl});
    EXPECT_EQ(std::memcmp(&kept, &acl, sizeof acl), 0);
    char origin[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.origin", origin, sizeof origin), 3);
    EXPECT_STREQ(origin, "lab");
}

// The ACL of a file, "" when it has none.
std::string AccessAcl(const std::string& path)
{
    char acl[256];
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
    return size > 0 ? std::string(acl, static_cast<std::size_t>(size)) : "";
}

// A new FILE in a folder with a default ACL gets what `>` gives a file
// there; the kept runs and the temporary file of a FILE with an ACL have
// that ACL while they are written.
TEST(KestrovaRunStreams, AclsAreAsTheShellGivesThem)
{
    const TScratchFolder folder;
    // user::rwx user:daemon:rwx group::r-x mask::rwx other::---
    const std::uint16_t entries[][2] = {{0x01, 7}, {0x02, 7}, {0x04, 5}, {0x10, 7}, {0x20, 0}};
    std::string acl = std::string("\x02\0\0\0", 4);
    for (const auto& entry : entries) {
        const std::uint32_t id = entry[0] == 0x02 ? 1 : ~0u;
        acl += std::string(reinterpret_cast<const char*>(&entry[0]), 2) +
               std::string(reinterpret_cast<const char*>(&entry[1]), 2) +
               std::string(reinterpret_cast<const char*>(&id), 4);
    }
    if (setxattr(folder.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    const int shell = open((folder / "by-shell").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(shell, 0);
    close(shell);
    ASSERT_EQ(RunProgram(With(kRun, {"-o", folder / "x.csv"})).Status, 0);
    struct stat byShell;
    struct stat made;
    ASSERT_EQ(stat((folder / "by-shell").c_str(), &byShell), 0);
    ASSERT_EQ(stat((folder / "x.csv").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode, byShell.st_mode);
    EXPECT_NE(AccessAcl(folder / "by-shell"), "");
    EXPECT_EQ(AccessAcl(folder / "x.csv"), AccessAcl(folder / "by-shell"));

    // A FILE with named entries in a folder without a default ACL: what is
    // written for it carries them.
    const TScratchFolder plain;
    const std::string path = plain / "x.csv";
    std::ofstream(path) << "earlier\n";
    const std::string named = AccessAcl(folder / "x.csv");
    ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", named.data(), named.size(), 0), 0);
    const std::string kept = plain / "x.csv.resume";
    TProgram program(With(kLongSweep, {"--resume", "-o", path}));
    std::string temporary;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& name : plain.Names()) {
            if (name.rfind(".kestrova-", 0) == 0)
                temporary = plain / name;
        }
        return !temporary.empty() && access(kept.c_str(), F_OK) == 0;
    }));
    EXPECT_EQ(AccessAcl(kept), named);
    EXPECT_EQ(AccessAcl(temporary), named);
    kill(program.Pid(), SIGKILL);
}

// Every path the study writes is checked before its first run: a name its
// folder cannot take is refused at once; one that fits is written whole,
// temporary files included.
TEST(KestrovaRunStreams, NamesAreCheckedBeforeTheFirstRun)
{
    struct Case {
        std::size_t stem; // the name's length before ".csv"
        int status;
    };
    for (const Case k : {Case{232, 0}, Case{240, 3}, Case{252, 3}}) {
        SCOPED_TRACE(k.stem);
        const TScratchFolder folder;
        const std::string path = folder / (std::string(k.stem, 'n') + ".csv");
        // A sweep of some 75 s: refused at once, or let run to its end.
        const TProgramResult result =
            RunProgram(k.status == 0 ? With(kRun, {"-o", path}) : With(kLongSweep, {"-o", path}));
        EXPECT_EQ(result.Status, k.status);
        if (k.status == 0) {
            EXPECT_EQ(folder.Names().size(), 2u);
            continue;
        }
        const std::string tooLong = k.stem + 4 > 255 ? path : folder / (std::string(k.stem, 'n') + ".datapackage.json");
        EXPECT_EQ(result.Err, "kestrova-run: не удалось записать '" + tooLong + "': слишком длинное имя файла\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{});
    }
}

// A writer killed leaves its temporary file; the next writer of that output
// removes it, but never one that a live writer holds.
TEST(KestrovaRunStreams, StaleTemporaryFilesAreRemoved)
{
    const TScratchFolder folder;
    const std::string path = folder / "x.csv";
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const std::string& name : folder.Names()) {
            if (name[0] == '.')
                names.push_back(name);
        }
        return names;
    };
    {
        TProgram killed(With(kLongSweep, {"-o", path}));
        ASSERT_TRUE(WaitUntil([&] { return temporaries().size() == 2; }));
        kill(killed.Pid(), SIGKILL);
        killed.Wait();
    }
    const std::vector<std::string> stale = temporaries();
    ASSERT_EQ(stale.size(), 2u);
    TProgram live(With(kLongSweep, {"-o", path}));
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> now = temporaries();
        return now.size() == 2 && now[0] != stale[0] && now[0] != stale[1] && now[1] != stale[0] && now[1] != stale[1];
    })) << "the stale temporary files stayed";
    const std::vector<std::string> held = temporaries();
    // Another writer of the same output, done while the first still runs.
    EXPECT_EQ(RunProgram(With(kRun, {"-o", path})).Status, 0);
    EXPECT_EQ(temporaries(), held);
    kill(live.Pid(), SIGTERM);
    EXPECT_EQ(live.Wait().Signal, SIGTERM);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));
}

} // namespace
