#include "tests/cli/program_run.h"

#include "study/kept_frames.h"
#include "study/kept_runs.h"
#include "cli/options.h"
#include "study/sweep_identity.h"
#include "kestrova/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// 16 angles by 3 eccentricities, every third run faulting: some 50 short
// runs, long enough on two threads to be stopped part way.
const std::vector<std::string> kStudy = {"--sweep", "angle=0:1:16", "--sweep", "eccentricity=0.005:0.9:3",
                                         "--step", "20", "--smooth", "--jobs", "2"};
const char* const kFileMark = "kestrova-run kept runs\n";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// The payloads of the whole frames after the file mark: the identity, then the runs.
std::vector<std::string> Frames(const std::string& path)
{
    std::vector<std::string> frames;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return frames;
    const std::uint64_t size = static_cast<std::uint64_t>(lseek(fd, 0, SEEK_END));
    const std::uint64_t mark = std::string(kFileMark).size();
    if (size >= mark && lseek(fd, static_cast<off_t>(mark), SEEK_SET) >= 0) {
        TFrameReader reader(fd, size, mark);
        std::string payload;
        while (reader.Next(payload) == TFrameState::Whole)
            frames.push_back(payload);
    }
    close(fd);
    return frames;
}

std::size_t KeptRunCount(const std::string& path)
{
    const std::size_t frames = Frames(path).size();
    return frames == 0 ? 0 : frames - 1;
}

// Names in the folder that are not hidden: a kill leaves the output's
// temporary file behind, and only the kept runs are meant to survive it.
std::vector<std::string> VisibleNames(const TScratchFolder& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folder.Names()) {
        if (name[0] != '.')
            names.push_back(name);
    }
    return names;
}

// Starts the study with --resume, stops it by `signal` once at least
// `runs` of its `total` runs are kept, and checks that only the kept runs
// are left.
void Interrupt(const std::vector<std::string>& study, const TScratchFolder& folder, int signal, std::size_t runs,
               std::size_t total = 48)
{
    SCOPED_TRACE(testing::Message() << "signal " << signal << " after " << runs << " runs");
    const std::string kept = folder / "x.csv.resume";
    TProgram program(With(study, {"--resume", "--output", folder / "x.csv"}));
    ASSERT_TRUE(WaitUntil([&] { return KeptRunCount(kept) >= runs; })) << "runs not kept";
    kill(program.Pid(), signal);
    const TProgramResult result = program.Wait();
    // Stopped by SIGINT or SIGTERM, the program ends with 130 or dies by the signal after its clean-up.
    if (signal == SIGKILL)
        EXPECT_EQ(result.Status, 128 + SIGKILL);
    else
        EXPECT_TRUE(result.Status == 130 || result.Status == 128 + signal) << result.Status;
    EXPECT_FALSE(Exists(folder / "x.csv"));
    EXPECT_GE(KeptRunCount(kept), runs);
    EXPECT_LT(KeptRunCount(kept), total) << "the study ended before the signal";
}

// Stopped by each signal in turn and taken up again each time, the study
// writes the bytes, failures and status of one that was never stopped,
// and removes its kept runs.
TEST(KestrovaRunResume, StoppedAndResumedIsTheUninterruptedStudy)
{
    const TProgramResult whole = RunProgram(kStudy);
    ASSERT_EQ(whole.Status, 1);
    ASSERT_NE(whole.Err, "");

    const TScratchFolder folder;
    const std::string kept = folder / "x.csv.resume";
    {
        // While one invocation keeps runs, another is refused the file.
        TProgram first(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
        ASSERT_TRUE(WaitUntil([&] { return KeptRunCount(kept) >= 1; }));
        const TProgramResult second = RunProgram(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
        EXPECT_EQ(second.Status, 2);
        EXPECT_EQ(second.Err, "kestrova-run: '" + kept + "' уже занят другим kestrova-run\n");
        kill(first.Pid(), SIGINT);
        EXPECT_EQ(first.Wait().Status, 130);
    }
    Interrupt(kStudy, folder, SIGINT, 4);
    Interrupt(kStudy, folder, SIGTERM, 16);
    Interrupt(kStudy, folder, SIGKILL, 30);

    // The same study, given with another number of threads and the step in another form.
    std::vector<std::string> sameStudy = kStudy;
    *std::find(sameStudy.begin(), sameStudy.end(), "20") = "2e1";
    *std::find(sameStudy.begin(), sameStudy.end(), "2") = "5";
    const TProgramResult resumed = RunProgram(With(sameStudy, {"--resume", "--output", folder / "x.csv"}));
    EXPECT_EQ(resumed.Status, whole.Status);
    EXPECT_EQ(resumed.Err, whole.Err);
    EXPECT_TRUE(FileText(folder / "x.csv") == whole.Out);
    EXPECT_EQ(VisibleNames(folder), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));

    // Nothing kept: a fresh start, the same bytes, nothing left beside them.
    const TScratchFolder fresh;
    const TProgramResult afresh = RunProgram(With(kStudy, {"--resume", "-o", fresh / "x.csv"}));
    EXPECT_EQ(afresh.Status, 1);
    EXPECT_TRUE(FileText(fresh / "x.csv") == whole.Out);
    EXPECT_EQ(fresh.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));
}

// A kill can cut the file anywhere in the frame being written, or before
// the identity is whole: what is cut short is made again, the rest is taken.
TEST(KestrovaRunResume, TornTailIsDropped)
{
    const std::vector<std::string> study = With(kStudy, {"--summary"});
    const std::string whole = RunProgram(study).Out;
    const TScratchFolder folder;
    const std::string kept = folder / "x.csv.resume";
    Interrupt(study, folder, SIGKILL, 5);
    const std::string text = FileText(kept);
    const std::vector<std::string> frames = Frames(kept);
    const std::size_t lastFrame = frames.back().size() + 16;
    const std::size_t mark = std::string(kFileMark).size();
    struct Case {
        const char* where;
        std::size_t length;
    };
    const Case cases[] = {
        {"inside the last frame's length", text.size() - lastFrame + 3},
        {"inside its payload", text.size() - lastFrame + 20},
        {"inside its checksum", text.size() - 1},
        {"inside the identity", mark + 30},
        {"inside the file mark", 7},
        {"empty", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where);
        WriteFile(kept, text.substr(0, k.length));
        const TProgramResult resumed = RunProgram(With(study, {"--resume", "--output", folder / "x.csv"}));
        EXPECT_EQ(resumed.Status, 1);
        EXPECT_TRUE(FileText(folder / "x.csv") == whole);
        EXPECT_FALSE(Exists(kept));
        unlink((folder / "x.csv").c_str());
    }
}

// Kept runs that are not this study's, or not kept runs at all, are
// refused: status 2, the reason named, the kept file and an earlier output
// as they were.
TEST(KestrovaRunResume, OtherKeptRunsAreRefused)
{
    const TScratchFolder source;
    const std::string sourceKept = source / "x.csv.resume";
    Interrupt(kStudy, source, SIGKILL, 3);
    const std::string text = FileText(sourceKept);
    const std::size_t mark = std::string(kFileMark).size();
    const std::string identity = Frames(sourceKept).front();
    const std::size_t firstRun = mark + identity.size() + 16;

    std::string otherVersion = identity;
    otherVersion.replace(0, otherVersion.find('\n'), "version 0.0.1");
    const std::string withOtherVersion = kFileMark + Frame(otherVersion) + text.substr(firstRun);
    // The same version built from other sources.
    std::string otherBuild = identity;
    const std::size_t build = otherBuild.find("\nbuild ") + 1;
    ASSERT_NE(build, 0u) << identity;
    otherBuild.replace(build, otherBuild.find('\n', build) - build, "build 0123");
    const std::string withOtherBuild = kFileMark + Frame(otherBuild) + text.substr(firstRun);
    std::vector<std::string> moreRuns = kStudy;
    moreRuns[1] = "angle=0:1:17";
    std::vector<std::string> unsmoothed = kStudy;
    unsmoothed.erase(std::find(unsmoothed.begin(), unsmoothed.end(), "--smooth"));
    const std::string other = ": сохранены прогоны другой серии ";
    const std::string restart = "; чтобы начать заново, удалите его";
    struct Case {
        const char* what;
        std::vector<std::string> study;
        std::string kept;
        std::string message; // after the kept file's name
    };
    const Case cases[] = {
        {"more runs", moreRuns, text, other + "(там 'sweep angle 0 1 16', здесь 'sweep angle 0 1 17')" + restart},
        {"no smoothing", unsmoothed, text, other + "(там 'smooth yes', здесь 'smooth no')" + restart},
        {"summary", With(kStudy, {"--summary"}), text, other + "(там 'summary no', здесь 'summary yes')" + restart},
        {"a part", With(kStudy, {"--part", "1/2"}), text, other + "(там 'part 1/1', здесь 'part 1/2')" + restart},
        {"another version", kStudy, withOtherVersion,
         std::string(": прогоны сохранены версией 0.0.1, а это версия ") + KESTROVA_VERSION + restart},
        {"another build", kStudy, withOtherBuild,
         ": прогоны сохранены другой сборкой этой версии (другие исходные тексты)" + restart},
        {"not kept runs", kStudy, "step,dt\n1,2\n", " — не файл сохранённых прогонов kestrova-run"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TScratchFolder folder;
        const std::string kept = folder / "x.csv.resume";
        WriteFile(kept, k.kept);
        WriteFile(folder / "x.csv", "earlier\n");
        const TProgramResult result = RunProgram(With(k.study, {"--resume", "--output", folder / "x.csv"}));
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: '" + kept + "'" + k.message + "\n");
        EXPECT_TRUE(FileText(kept) == k.kept);
        EXPECT_EQ(FileText(folder / "x.csv"), "earlier\n");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.csv.resume"}));
    }
}

// A damaged frame, a whole frame out of its place, or a tail a crash left
// zero-filled or full of garbage: the whole runs before it are kept, the
// rest is set aside beside the file and said where, with the count of the
// frames it holds, and the study resumes to the bytes of an uninterrupted one.
TEST(KestrovaRunResume, DamagedTailIsSetAsideAndResumed)
{
    const TProgramResult whole = RunProgram(kStudy);
    const TScratchFolder source;
    Interrupt(kStudy, source, SIGKILL, 3);
    const std::string text = FileText(source / "x.csv.resume");
    const std::vector<std::string> frames = Frames(source / "x.csv.resume");
    const std::size_t runs = frames.size() - 1;
    const std::size_t mark = std::string(kFileMark).size();
    const std::size_t firstRun = mark + frames.front().size() + 16;
    const std::size_t lastRun = text.size() - (frames.back().size() + 16);
    const auto damaged = [&text](std::size_t at) {
        std::string bytes = text;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string kept;
        std::size_t from; // where the bytes set aside begin
        std::string where;
        std::size_t runsAside;
        std::size_t resumeAt; // the first run made again, from 1
    };
    const std::string runFrom1 = "повреждена запись прогона 1";
    ASSERT_GE(runs, 3u);
    const std::string head = kFileMark + Frame(frames[0]);
    const std::size_t second = head.size() + Frame(frames[1]).size(); // where run 2 begins
    const auto withIndex = [](std::string payload, std::uint64_t index) {
        std::string bytes;
        AppendLittleEndian(bytes, index, 8);
        return payload.replace(0, 8, bytes);
    };
    const auto withFailureLength = [](std::string payload) {
        return payload.replace(8, 4, std::string(4, '\xFF'));
    };
    const Case cases[] = {
        {"a damaged identity", damaged(mark + 20), mark, "повреждено начало файла", runs, 1},
        {"a damaged run length", damaged(firstRun + 1), firstRun, runFrom1, runs - 1, 1},
        {"a damaged run", damaged(firstRun + 40), firstRun, runFrom1, runs, 1},
        {"a damaged last run", damaged(text.size() - 10), lastRun,
         "повреждена запись прогона " + std::to_string(runs), 1, runs},
        {"a zero-filled tail", text + std::string(4096, '\0'), text.size(),
         "повреждена запись прогона " + std::to_string(runs + 1), 0, runs + 1},
        {"a garbage tail", text + std::string(100, 'x'), text.size(),
         "повреждена запись прогона " + std::to_string(runs + 1), 0, runs + 1},
        // Whole frames out of their place: the runs before the first of them are kept.
        {"swapped runs", head + Frame(frames[1]) + Frame(frames[3]) + Frame(frames[2]), second,
         "повреждена запись прогона 2", 2, 2},
        {"a repeated run", head + Frame(frames[1]) + Frame(frames[2]) + Frame(frames[2]),
         second + Frame(frames[2]).size(), "повреждена запись прогона 3", 1, 3},
        {"a missing run", head + Frame(frames[1]) + Frame(frames[3]), second, "повреждена запись прогона 2", 1, 2},
        {"a foreign index", head + Frame(frames[1]) + Frame(withIndex(frames[2], 1000)), second,
         "повреждена запись прогона 2", 1, 2},
        {"a short payload", head + Frame(frames[1]) + Frame("abc"), second, "повреждена запись прогона 2", 1, 2},
        {"a failure length past the payload", head + Frame(frames[1]) + Frame(withFailureLength(frames[2])),
         second, "повреждена запись прогона 2", 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TScratchFolder folder;
        const std::string kept = folder / "x.csv.resume";
        WriteFile(kept, k.kept);
        const TProgramResult result = RunProgram(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
        EXPECT_EQ(result.Status, whole.Status);
        const std::string note = "kestrova-run: '" + kept + "': " + k.where + "; остаток (" +
                                 std::to_string(k.kept.size() - k.from) + " байт, прогонов: " +
                                 std::to_string(k.runsAside) + ") отложен в '" + kept +
                                 ".damaged', расчёт продолжается с прогона " + std::to_string(k.resumeAt) + "\n";
        EXPECT_EQ(result.Err.substr(0, note.size()), note);
        EXPECT_TRUE(FileText(folder / "x.csv") == whole.Out);
        EXPECT_TRUE(FileText(kept + ".damaged") == k.kept.substr(k.from));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.csv.resume.damaged", "x.datapackage.json"}));
    }

    // A name whose kept file fits its folder but whose ".damaged" would
    // not: the damaged part goes under a short hidden name beside it.
    const TScratchFolder folder;
    const std::string name = std::string(238, 'x') + ".csv";
    const std::string kept = folder / (name + ".resume");
    WriteFile(kept, text + std::string(100, 'x'));
    const TProgramResult result = RunProgram(With(kStudy, {"--resume", "--output", folder / name}));
    EXPECT_EQ(result.Status, whole.Status);
    EXPECT_TRUE(FileText(folder / name) == whole.Out);
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 3u);
    const std::string aside = names[0];
    EXPECT_EQ(aside.rfind(".kestrova-", 0), 0u) << aside;
    EXPECT_EQ(aside.substr(aside.size() - 8), ".damaged");
    EXPECT_EQ(FileText(folder / aside), std::string(100, 'x'));
    EXPECT_NE(result.Err.find("отложен в '" + folder / aside + "'"), std::string::npos) << result.Err;
}

// A FIFO where the descriptor goes is not read to see whether the study is
// done, which would wait for a writer no signal ends: SIGTERM ends the
// wait for its reader, and FILE stays as it was.
TEST(KestrovaRunResume, FifoBesideTheOutputIsNotRead)
{
    const TScratchFolder folder;
    WriteFile(folder / "x.csv", "earlier\n");
    ASSERT_EQ(mkfifo((folder / "x.datapackage.json").c_str(), 0600), 0);
    TProgram program(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(program.Pid(), SIGTERM);
    const auto ended = [&program] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(program.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == program.Pid();
    };
    ASSERT_TRUE(WaitUntil(ended)) << "SIGTERM did not end it";
    EXPECT_EQ(program.Wait().Signal, SIGTERM);
    EXPECT_EQ(FileText(folder / "x.csv"), "earlier\n");
}

// The same --resume command given again once the study is done finds its
// output complete and leaves it, with the status the study ended with; a
// changed output, or another study, is computed again.
TEST(KestrovaRunResume, FinishedStudyIsNotComputedAgain)
{
    const TScratchFolder folder;
    const std::vector<std::string> resume = With(kStudy, {"--resume", "--output", folder / "x.csv"});
    const TProgramResult first = RunProgram(resume);
    ASSERT_EQ(first.Status, 1);
    struct stat before;
    ASSERT_EQ(stat((folder / "x.csv").c_str(), &before), 0);
    const std::string done = "kestrova-run: '" + folder / "x.csv" + "' уже посчитан этой серией; ничего не пересчитано\n";

    const TProgramResult again = RunProgram(resume);
    EXPECT_EQ(again.Status, 1);
    EXPECT_EQ(again.Err, done);
    struct stat after;
    ASSERT_EQ(stat((folder / "x.csv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));

    // Another study to the same file is made.
    const TProgramResult summary = RunProgram(With(resume, {"--summary"}));
    EXPECT_EQ(summary.Status, 1);
    EXPECT_EQ(summary.Err, first.Err);
    // And so is the study whose file was changed since.
    RunProgram(resume);
    std::ofstream(folder / "x.csv", std::ios::app) << "more\n";
    const TProgramResult changed = RunProgram(resume);
    EXPECT_EQ(changed.Err, first.Err);
    EXPECT_TRUE(FileText(folder / "x.csv") == RunProgram(kStudy).Out);
}

// The kept runs are the output's content: private when the output is new,
// as open as the output it replaces otherwise.
TEST(KestrovaRunResume, KeptFileHasTheOutputsMode)
{
    for (const mode_t mode : {mode_t{0}, mode_t{0640}, mode_t{0604}}) {
        SCOPED_TRACE(mode);
        const TScratchFolder folder;
        if (mode != 0) {
            for (const char* name : {"x.csv", "x.datapackage.json"}) {
                WriteFile(folder / name, "earlier\n");
                chmod((folder / name).c_str(), mode);
            }
        }
        TProgram program(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
        ASSERT_TRUE(WaitUntil([&] { return KeptRunCount(folder / "x.csv.resume") >= 1; }));
        struct stat status;
        ASSERT_EQ(stat((folder / "x.csv.resume").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode == 0 ? 0600 : mode);
        for (const std::string& name : folder.Names()) {
            if (name[0] != '.')
                continue;
            ASSERT_EQ(stat((folder / name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode == 0 ? 0600 : mode) << name;
        }
        kill(program.Pid(), SIGKILL);
        program.Wait();
    }
}

// A stop that comes once every run is kept, while the output is written
// from them, leaves the earlier output as it was and the kept runs for the
// next start.
TEST(KestrovaRunResume, StopAfterTheLastRunLeavesTheEarlierFile)
{
    const TScratchFolder folder;
    const std::vector<std::string> arguments = {"--sweep", "angle=0:1:20", "--resume", "--output", folder / "x.csv"};
    std::vector<const char*> argv = {"kestrova-run"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    const TStudyDescription options = ParseCommandLine(static_cast<int>(argv.size()), argv.data()).Options;
    {
        // Every run kept, large enough that writing them out takes a while.
        TKeptRuns kept(folder / "x.csv.resume", SweepIdentity(options), 0, 20);
        for (std::size_t index = 0; index < 20; ++index)
            kept.Keep(TKeptRun{index, "", std::string(4 << 20, 'r')});
    }
    const std::string keptText = FileText(folder / "x.csv.resume");
    WriteFile(folder / "x.csv", "earlier\n");
    TProgram program(arguments);
    const auto writing = [&] {
        for (const std::string& name : folder.Names()) {
            struct stat status;
            if (name[0] == '.' && stat((folder / name).c_str(), &status) == 0 && status.st_size > (1 << 20))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil(writing)) << "the output is not written from the kept runs";
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait().Signal, SIGTERM);
    EXPECT_EQ(FileText(folder / "x.csv"), "earlier\n");
    EXPECT_TRUE(FileText(folder / "x.csv.resume") == keptText);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv", "x.csv.resume"}));
}

// A part keeps its own runs, numbered as in the whole study, and resumed
// writes the bytes of that part uninterrupted.
TEST(KestrovaRunResume, PartResumes)
{
    const std::vector<std::string> part = With(kStudy, {"--part", "2/3"});
    const TProgramResult whole = RunProgram(part);
    const TScratchFolder folder;
    Interrupt(part, folder, SIGKILL, 3, 16);
    const TProgramResult resumed = RunProgram(With(part, {"--resume", "--output", folder / "x.csv"}));
    EXPECT_EQ(resumed.Status, whole.Status);
    EXPECT_EQ(resumed.Err, whole.Err);
    EXPECT_TRUE(FileText(folder / "x.csv") == whole.Out);
    EXPECT_EQ(VisibleNames(folder), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));
}

// A kept file that cannot be opened is an output failure, said with the
// system's reason in Russian, and nothing is written.
TEST(KestrovaRunResume, KeptFileThatCannotBeOpenedIsAnOutputFailure)
{
    const TScratchFolder folder;
    const std::string kept = folder / "x.csv.resume";
    ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
    const TProgramResult result = RunProgram(With(kStudy, {"--resume", "--output", folder / "x.csv"}));
    EXPECT_EQ(result.Status, 3);
    EXPECT_EQ(result.Err, "kestrova-run: не удалось записать '" + kept + "': это папка\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x.csv.resume"}));
}

// --resume keeps its runs beside a file, so it needs one.
TEST(KestrovaRunResume, NeedsAnOutputFile)
{
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--resume"},
                                                      std::vector<std::string>{"--resume", "-o", "-"}}) {
        const TProgramResult result = RunProgram(arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: '--resume' — только с --output FILE\n");
        EXPECT_EQ(result.Out, "");
    }
    EXPECT_EQ(RunProgram({"--resume=yes", "-o", "x.csv"}).Err, "kestrova-run: '--resume' не принимает значения\n");
    // Nor is a stream one: nothing is made beside it.
    for (const char* stream : {"/dev/stdout", "/dev/null"}) {
        const TProgramResult result = RunProgram({"--resume", "-o", stream});
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: '--resume' — только с --output FILE, а '" + std::string(stream) +
                                  "' — не обычный файл\n");
        EXPECT_FALSE(Exists(std::string(stream) + ".resume"));
    }
}

} // namespace

namespace {

// The lines of `text` from the second on.
std::vector<std::string> RowLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = text.find('\n') + 1;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin + 1));
    return lines;
}

} // namespace

// The grid's own summary, read back as a list of inputs (its other columns
// ignored), is the same study: the same curve bytes; chosen runs keep their
// numbers, and parts of a choice joined, or a choice resumed after a kill,
// give the grid's rows of those runs.
// A choice of a trillion runs costs what its text does: under a 2 GB
// address-space limit the study starts, runs, and stops on SIGTERM.
TEST(KestrovaRunLists, HugeChoiceIsKeptAsRanges)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers reserve terabytes of address space: no limit, the same run.
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v 2000000 && ";
#endif
    const TScratchFolder folder;
    TProgram program({"--sweep", "angle=0:1:1000000000000", "--runs", "7,1-1000000000000,3", "--summary", "--jobs",
                      "2", "-o", folder / "x.csv"},
                     {"/bin/sh", "-c", limit + "exec \"$@\"", "sh"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(program.Pid(), SIGTERM);
    const TProgramResult result = program.Wait();
    EXPECT_EQ(result.Signal, SIGTERM) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(KestrovaRunLists, InputsAndChosenRunsAreTheGridsRows)
{
    const TScratchFolder folder;
    const TProgramResult summary = RunProgram(With(kStudy, {"--summary", "-o", folder / "grid.csv"}));
    ASSERT_EQ(summary.Status, 1);
    const std::string gridSummary = FileText(folder / "grid.csv");
    const std::string inputs = folder / "grid.csv";

    const TProgramResult grid = RunProgram(kStudy);
    const std::vector<std::string> listed = {"--inputs", inputs, "--smooth"};
    const TProgramResult fromFile = RunProgram(With(listed, {"--jobs", "3"}));
    EXPECT_EQ(fromFile.Status, grid.Status);
    EXPECT_EQ(fromFile.Err, grid.Err);
    EXPECT_TRUE(fromFile.Out == grid.Out);

    const std::string choice = "2,5-9,13,40-44,9";
    const std::vector<std::size_t> chosen = {2, 5, 6, 7, 8, 9, 13, 40, 41, 42, 43, 44};
    const std::vector<std::string> gridRows = RowLines(gridSummary);
    std::string expected = gridSummary.substr(0, gridSummary.find('\n') + 1);
    for (const std::size_t number : chosen)
        expected += gridRows[number - 1];
    for (const auto& study : {With(kStudy, {"--summary"}), With(listed, {"--summary"})}) {
        std::string joined;
        for (const char* part : {"1/3", "2/3", "3/3"}) {
            const TProgramResult result = RunProgram(With(study, {"--runs", choice, "--part", part}));
            joined += std::string(part) == "1/3" ? result.Out : result.Out.substr(result.Out.find('\n') + 1);
        }
        EXPECT_TRUE(joined == expected) << joined;
    }

    const std::vector<std::string> chosenFromFile = With(listed, {"--summary", "--runs", choice, "--jobs", "1"});
    const TScratchFolder resumed;
    Interrupt(chosenFromFile, resumed, SIGKILL, 2, chosen.size());
    const TProgramResult rest = RunProgram(With(chosenFromFile, {"--resume", "--output", resumed / "x.csv"}));
    EXPECT_TRUE(FileText(resumed / "x.csv") == expected);
    EXPECT_EQ(VisibleNames(resumed), (std::vector<std::string>{"x.csv", "x.datapackage.json"}));

    // Kept runs are refused by the same choice of another file's content.
    const TScratchFolder changed;
    Interrupt(chosenFromFile, changed, SIGKILL, 2, chosen.size());
    WriteFile(inputs, gridSummary + gridRows.front());
    const TProgramResult refused = RunProgram(With(chosenFromFile, {"--resume", "--output", changed / "x.csv"}));
    EXPECT_EQ(refused.Status, 2);
    EXPECT_NE(refused.Err.find("(там 'inputs crc32 "), std::string::npos) << refused.Err;
}

// A file of inputs with some columns takes the rest from the options; a
// bad file or choice is refused before any run, naming the line or number.
TEST(KestrovaRunLists, InputsFileAndChoiceErrors)
{
    const TScratchFolder folder;
    const auto file = [&folder](const std::string& name, const std::string& text) {
        WriteFile(folder / name, text);
        return folder / name;
    };
    const TProgramResult partial = RunProgram(
        {"--inputs", file("partial.csv", "note,mode,phi0\r\n\"a, b\",axis-minus-radius,0.5\r\n"), "--step", "200",
         "--drift", "off", "--summary"});
    EXPECT_EQ(partial.Status, 0) << partial.Err;
    EXPECT_EQ(RowLines(partial.Out).at(0).substr(0, 40), "1,0.005,200,0.5,0,off,axis-minus-radius,");

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string good = file("good.csv", "e\n0.1\n0.2\n");
    const Case cases[] = {
        {"with a sweep", {"--inputs", good, "--sweep", "angle=0:1:2"}, "'--inputs' — не вместе с --sweep"},
        {"no file", {"--inputs", folder / "none.csv"},
         "'--inputs': не удалось прочитать '" + folder / "none.csv" + "': нет такого файла или папки"},
        {"not a number", {"--inputs", file("a.csv", "dt,e\n2,0.1\n2,x\n")}, "'--inputs, строка 3, e': 'x' не число"},
        {"a bad mode", {"--inputs", file("m.csv", "mode\nhalf\n")},
         "'--inputs, строка 2, mode': 'half' — ожидается half-sum, axis-minus-radius или axis-minus-half-sum"},
        {"a bad drift", {"--inputs", file("d.csv", "drift\nyes\n")},
         "'--inputs, строка 2, drift': 'yes' — ожидается on или off"},
        {"a short line", {"--inputs", file("s.csv", "e,dt\n0.1,2\n0.1\n")},
         "'--inputs', строка 3: полей 1, а в заголовке 2"},
        {"a column twice", {"--inputs", file("t.csv", "e,e\n0.1,0.1\n")}, "'--inputs': столбец e задан дважды"},
        {"no run", {"--inputs", file("h.csv", "e\n")}, "'--inputs': в '" + folder / "h.csv" + "' нет ни одного прогона"},
        {"a run past the end", {"--inputs", good, "--runs", "1-3"}, "'--runs': прогона 3 нет — прогонов всего 2"},
        {"run 0", {"--sweep", "angle=0:1:4", "--runs", "0,1"},
         "'--runs': '0,1' — ожидаются номера прогонов, например 4,8,15-20"},
        {"a backward range", {"--sweep", "angle=0:1:4", "--runs", "3-2"},
         "'--runs': '3-2' — ожидаются номера прогонов, например 4,8,15-20"},
        {"an empty item", {"--sweep", "angle=0:1:4", "--runs", "1,,2"},
         "'--runs': '1,,2' — ожидаются номера прогонов, например 4,8,15-20"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TProgramResult result = RunProgram(k.arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Err, "kestrova-run: " + k.message + "\n");
        EXPECT_EQ(result.Out, "");
    }
}

// The headers a spreadsheet or a hand writes: a byte order mark, spaces and
// capitals are read as the plain header is; a header the program cannot
// read (another separator, none at all, no known column) and an input set
// both by an option and by a column are refused before any run. A bad value
// is shown cut to 80 characters.
TEST(KestrovaRunLists, InputsHeaders)
{
    const TScratchFolder folder;
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> options;
        std::string message; // empty: read, its first run at e 0.1, dt 200
    };
    const std::string kColumns = "e, dt, phi0, dv, drift, mode";
    const Case cases[] = {
        {"a byte order mark", "\xEF\xBB\xBF" "e,dt\r\n0.1,200\r\n", {}, ""},
        {"spaces around fields", " e , dt,phi0 \n 0.1 , 200 ,1.57\n", {}, ""},
        {"capitals", "E,DT,Mode\n0.1,200,half-sum\n", {"--smooth"}, ""},
        {"semicolons", "e;dt\n0.3;200\n", {}, "'--inputs', строка 1: 'e;dt' — столбцы разделяются запятой, не ';'"},
        {"no header", "0.1,200\n0.2,200\n", {},
         "'--inputs', строка 1: '0.1,200' — не заголовок: первая строка называет столбцы (" + kColumns + ")"},
        {"no known column", "ecc,step\n0.1,200\n", {},
         "'--inputs', строка 1: 'ecc,step' — нет ни одного из столбцов " + kColumns},
        {"an option and a column", "dt,e\n200,0.1\n", {"-e", "0.2"},
         "'--inputs': столбец e задан и через --eccentricity"},
        {"smoothing a mode column", "e,dt,mode\n0.1,200,half-sum\n0.1,200,axis-minus-radius\n", {"--smooth"},
         "'--smooth' — только с mode half-sum, а у прогона 2 в '--inputs' mode axis-minus-radius"},
        {"a huge value", "dt,e\n200," + std::string(100000, '7') + "x\n", {},
         "'--inputs, строка 2, e': '" + std::string(80, '7') + "…' не число"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteFile(folder / "inputs.csv", k.text);
        std::vector<std::string> arguments = {"--inputs", folder / "inputs.csv", "--summary"};
        arguments.insert(arguments.end(), k.options.begin(), k.options.end());
        const TProgramResult result = RunProgram(arguments);
        if (k.message.empty()) {
            EXPECT_EQ(result.Status, 0) << result.Err;
            ASSERT_FALSE(RowLines(result.Out).empty());
            EXPECT_EQ(RowLines(result.Out).front().substr(0, 29), "1,0.1,200,1.57,0,on,half-sum,");
        } else {
            EXPECT_EQ(result.Status, 2);
            EXPECT_EQ(result.Err, "kestrova-run: " + k.message + "\n");
            EXPECT_EQ(result.Out, "");
        }
    }
}
