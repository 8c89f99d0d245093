#include "study/kept_runs.h"

#include "study/kept_frames.h"
#include "study/output.h"
#include "study/printable_text.h"
#include "text/system_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The first line, so that the file says what it is.
const std::string kFileMark = "kestrova-run kept runs\n";
const auto kSyncInterval = std::chrono::seconds(1);
// A run's payload: its index (8 bytes) and its failure line's length (4), then the texts.
constexpr std::size_t kRunHead = 12;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A path as the messages show it: quoted, its control characters escaped.
std::string QuotedPath(const std::string& path) { return Quoted(PrintableText(path)); }

std::string Line(const std::string& text, std::size_t& at)
{
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    return line;
}

// Why the identity `kept` is not `wanted`: the first line that differs.
std::string Mismatch(const std::string& kept, const std::string& wanted)
{
    std::size_t keptAt = 0;
    std::size_t wantedAt = 0;
    std::string keptLine;
    std::string wantedLine;
    do {
        keptLine = Line(kept, keptAt);
        wantedLine = Line(wanted, wantedAt);
    } while (keptLine == wantedLine && (keptAt < kept.size() || wantedAt < wanted.size()));
    const std::string version = "version ";
    if (keptLine.rfind(version, 0) == 0 && wantedLine.rfind(version, 0) == 0) {
        return "прогоны сохранены версией " + keptLine.substr(version.size()) + ", а это версия " +
               wantedLine.substr(version.size());
    }
    if (keptLine.rfind("build ", 0) == 0 && wantedLine.rfind("build ", 0) == 0)
        return "прогоны сохранены другой сборкой этой версии (другие исходные тексты)";
    return "сохранены прогоны другой серии (там " + Quoted(keptLine) + ", здесь " + Quoted(wantedLine) + ")";
}

// The runs the bytes set aside seem to hold: every frame whose header holds
// (the one that failed its check among them), skipped whole; past a header
// that does not hold, the next one is looked for byte by byte.
std::size_t FramesSetAside(const std::string& rest)
{
    std::size_t frames = 0;
    for (std::uint64_t at = 0; at + kFrameHeader <= rest.size();) {
        const std::uint64_t length = FrameLengthAt(rest, at);
        if (length == kNoFrame || length > rest.size() - at - kFrameHeader) {
            ++at;
            continue;
        }
        ++frames;
        at += kFrameHeader + length + kFrameTrailer;
    }
    return frames;
}

// The k-th name (from 1) for the damaged part of the kept file `path`:
// "PATH.damaged", "PATH.damaged.2", ...; where that is too long for its
// folder, ".kestrova-HHHHHHHH.damaged..." beside it, HHHHHHHH naming the
// kept file, which always fits.
std::string SetAsidePath(const std::string& path, int k)
{
    const std::string suffix = ".damaged" + (k == 1 ? std::string() : "." + std::to_string(k));
    if (!NameTooLong(path + suffix))
        return path + suffix;
    return FolderOf(path) + TemporaryStem(path) + suffix.substr(1);
}

} // namespace

std::string KeptRunsPath(const std::string& outputPath) { return outputPath + ".resume"; }

TKeptRuns::TKeptRuns(const std::string& path, const std::string& identity, std::size_t first, std::size_t last,
                     const std::string& like)
    : path_(path), first_(first), next_(first), synced_(std::chrono::steady_clock::now())
{
    // Private from the start, the kept runs being the output's content.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = fd_ >= 0;
    if (made) {
        if (!like.empty())
            GiveAccessOf(like, fd_);
    } else if (errno == EEXIST) {
        fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd_ < 0)
        Fail("записать", errno);
    try {
        TakeUp(identity, last);
    } catch (...) {
        // A file made here and refused is not left behind.
        if (made)
            unlink(path_.c_str());
        close(fd_);
        throw;
    }
}

bool TKeptRuns::ReadRun(const std::string& payload, std::size_t index, TKeptRun& run) const
{
    if (payload.size() < kRunHead || ReadLittleEndian(payload, 0, 8) != index)
        return false;
    const std::size_t failureLength = ReadLittleEndian(payload, 8, 4);
    if (failureLength > payload.size() - kRunHead)
        return false;
    run.Index = index;
    run.FailureLine = payload.substr(kRunHead, failureLength);
    run.Rows = payload.substr(kRunHead + failureLength);
    return true;
}

void TKeptRuns::TakeUp(const std::string& identity, std::size_t last)
{
    // Two processes appending to one file would interleave their runs.
    // Without a lock (a file system that has none) nothing tells them
    // apart, so the start ends there.
    int locked;
    do
        locked = flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK)
        throw TKeptRunsRefused(QuotedPath(path_) + " уже занят другим kestrova-run");
    if (locked != 0)
        Fail("заблокировать", errno);
    struct stat status;
    if (fstat(fd_, &status) != 0)
        Fail("прочитать", errno);
    const auto size = static_cast<std::uint64_t>(status.st_size);

    std::string mark(std::min<std::uint64_t>(size, kFileMark.size()), '\0');
    if (ReadFully(fd_, mark.data(), mark.size()) != static_cast<long long>(mark.size()))
        Fail("прочитать", errno);
    if (kFileMark.compare(0, mark.size(), mark) != 0)
        throw TKeptRunsRefused(QuotedPath(path_) + " — не файл сохранённых прогонов kestrova-run");
    if (mark.size() < kFileMark.size()) {
        Start(identity);
        return;
    }

    TFrameReader reader(fd_, size, kFileMark.size());
    std::string payload;
    bool damaged = false;
    try {
        switch (reader.Next(payload)) {
        case TFrameState::End:
        case TFrameState::Torn:
            // Killed before it kept anything.
            Start(identity);
            return;
        case TFrameState::Damaged:
            damaged = true;
            break;
        case TFrameState::Whole:
            if (payload != identity)
                Refuse(Mismatch(payload, identity));
            break;
        }
        // The end of the last run in its place: a whole frame that holds
        // another run (swapped, repeated, foreign) ends the kept runs before
        // it, and is set aside with the rest.
        end_ = reader.Offset();
        for (TFrameState state; !damaged && (state = reader.Next(payload)) != TFrameState::End &&
                                state != TFrameState::Torn;) {
            TKeptRun run;
            if (state != TFrameState::Whole || next_ >= last || !ReadRun(payload, next_, run)) {
                damaged = true;
                break;
            }
            if (!run.FailureLine.empty())
                keptFailures_.push_back(run.FailureLine);
            ++next_;
            end_ = reader.Offset();
        }
    } catch (const std::system_error& error) {
        Fail("прочитать", error.code().value());
    }
    // What a kill cut short is dropped; appending goes on from the last whole run.
    if (damaged)
        SetAside(end_, size, end_ == kFileMark.size());
    if (end_ == kFileMark.size()) {
        Start(identity);
        return;
    }
    if (end_ != size && ftruncate(fd_, static_cast<off_t>(end_)) != 0)
        Fail("записать", errno);
    if (lseek(fd_, static_cast<off_t>(end_), SEEK_SET) < 0)
        Fail("записать", errno);
}

void TKeptRuns::SetAside(std::uint64_t from, std::uint64_t size, bool identityDamaged)
{
    std::string rest(size - from, '\0');
    if (lseek(fd_, static_cast<off_t>(from), SEEK_SET) < 0 ||
        ReadFully(fd_, rest.data(), rest.size()) != static_cast<long long>(rest.size()))
        Fail("прочитать", errno);
    std::size_t runs = FramesSetAside(rest);
    if (identityDamaged && runs > 0 && FrameLengthAt(rest, 0) != kNoFrame)
        --runs;
    std::string aside;
    int fd = -1;
    for (int k = 1; fd < 0; ++k) {
        aside = SetAsidePath(path_, k);
        fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            Fail("записать", errno);
    }
    GiveAccessOf(path_, fd);
    int error = 0;
    for (std::size_t done = 0; error == 0 && done < rest.size();) {
        const ssize_t got = write(fd, rest.data() + done, rest.size() - done);
        if (got < 0 && errno != EINTR)
            error = errno;
        done += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (error != 0) {
        close(fd);
        unlink(aside.c_str());
        throw TOutputError("не удалось записать " + QuotedPath(aside) + ": " + SystemReason(error), error, aside);
    }
    close(fd);
    SyncFolderOf(aside);
    const std::string where = identityDamaged ? "повреждено начало файла" : "повреждена запись прогона " + std::to_string(next_ + 1);
    setAside_ = QuotedPath(path_) + ": " + where + "; остаток (" + std::to_string(rest.size()) + " байт, прогонов: " +
                std::to_string(runs) + ") отложен в " + QuotedPath(aside) + ", расчёт продолжается с прогона " +
                std::to_string(next_ + 1);
}

void TKeptRuns::Start(const std::string& identity)
{
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) < 0)
        Fail("записать", errno);
    const std::string beginning = kFileMark + Frame(identity);
    Write(beginning);
    end_ = beginning.size();
    Sync();
    SyncFolderOf(path_);
}

TKeptRuns::~TKeptRuns()
{
    if (fd_ >= 0) {
        fdatasync(fd_);
        close(fd_);
    }
}

void TKeptRuns::Keep(const TKeptRun& run)
{
    std::string payload;
    AppendLittleEndian(payload, run.Index, 8);
    AppendLittleEndian(payload, run.FailureLine.size(), 4);
    payload += run.FailureLine;
    payload += run.Rows;
    // One write per run: a kill leaves the runs before it whole.
    const std::string frame = Frame(payload);
    Write(frame);
    end_ += frame.size();
    ++next_;
    if (std::chrono::steady_clock::now() - synced_ >= kSyncInterval)
        Sync();
}

void TKeptRuns::CopyRows(const std::function<void(const std::string&)>& write)
{
    if (lseek(fd_, static_cast<off_t>(kFileMark.size()), SEEK_SET) < 0)
        Fail("прочитать", errno);
    TFrameReader reader(fd_, end_, kFileMark.size());
    std::string payload;
    try {
        if (reader.Next(payload) != TFrameState::Whole)
            Refuse("файл изменён во время расчёта");
        for (std::size_t index = first_; index < next_; ++index) {
            TKeptRun run;
            if (reader.Next(payload) != TFrameState::Whole || !ReadRun(payload, index, run))
                Refuse("файл изменён во время расчёта");
            write(run.Rows);
        }
    } catch (const std::system_error& error) {
        Fail("прочитать", error.code().value());
    }
}

void TKeptRuns::Remove()
{
    close(fd_);
    fd_ = -1;
    unlink(path_.c_str());
}

void TKeptRuns::Write(const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            Fail("записать", errno);
        done += static_cast<std::size_t>(written);
    }
}

void TKeptRuns::Sync()
{
    if (fdatasync(fd_) != 0)
        Fail("записать", errno);
    synced_ = std::chrono::steady_clock::now();
}

void TKeptRuns::Refuse(const std::string& why) const
{
    throw TKeptRunsRefused(QuotedPath(path_) + ": " + why + "; чтобы начать заново, удалите его");
}

void TKeptRuns::Fail(const char* doing, int error) const
{
    throw TOutputError(std::string("не удалось ") + doing + " " + QuotedPath(path_) + ": " + SystemReason(error), error,
                       path_);
}
