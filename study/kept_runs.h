#pragma once

// The runs of a study kept beside its output file as they complete, so that
// the same command given again computes only the runs still missing; the
// output is written from them once the last run is kept. The
// file begins with a line that names it and a frame with the study's
// identity; then one frame per run in sweep order, each written whole, and
// synced to disk with the runs at most once a second. A kill leaves at most
// one frame cut short, which is dropped when the file is taken up again; a
// damaged tail (a crash of the machine may leave zeros) is set aside.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The kept file belongs to another study or build, is not a kept file, or
// is in use; the message names it and says why, in Russian.
struct TKeptRunsRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file that keeps the runs of the output `outputPath`: "FILE.resume".
std::string KeptRunsPath(const std::string& outputPath);

// What one run adds: the line that reports its failure (empty unless it
// failed) and its rows of the output.
struct TKeptRun {
    std::size_t Index = 0;
    std::string FailureLine;
    std::string Rows;
};

class TKeptRuns {
public:
    // Takes up the kept file at `path` for the study `identity`, whose runs
    // are `first` to `last` - 1, or makes it when there is none (or only a
    // torn beginning): 0600, or with the mode, ACL, owner and group of
    // `like` when that file exists. A torn tail is cut off; from a damaged
    // frame on (a checksum that fails, a run out of its place) the rest,
    // that frame with it, is set aside in "PATH.damaged" (".damaged.2", ...
    // when taken; a short hidden name when too long) and the whole runs
    // before it are kept. Throws TKeptRunsRefused, leaving the file as it
    // was, or TOutputError when the file cannot be read, written or locked.
    TKeptRuns(const std::string& path, const std::string& identity, std::size_t first, std::size_t last,
              const std::string& like = "");
    // Syncs and closes the file, which stays.
    ~TKeptRuns();
    TKeptRuns(const TKeptRuns&) = delete;
    TKeptRuns& operator=(const TKeptRuns&) = delete;

    // The first run not kept.
    std::size_t Next() const { return next_; }

    // What was set aside, and where, in Russian; empty when nothing was.
    const std::string& SetAsideNote() const { return setAside_; }

    // The failure lines of the runs found kept, in order.
    const std::vector<std::string>& KeptFailures() const { return keptFailures_; }

    // Appends run Next(). Throws TOutputError.
    void Keep(const TKeptRun& run);

    // Hands the rows of every run kept, in order, to `write`. Throws
    // TOutputError, or TKeptRunsRefused if the file was changed meanwhile.
    void CopyRows(const std::function<void(const std::string&)>& write);

    // Removes the file, once the output it was kept for is complete.
    void Remove();

private:
    void TakeUp(const std::string& identity, std::size_t last);
    // Copies the bytes from `from` to `size` into a file of their own beside this one.
    void SetAside(std::uint64_t from, std::uint64_t size, bool identityDamaged);
    // The run frame `payload` holds, if it is run `index`.
    bool ReadRun(const std::string& payload, std::size_t index, TKeptRun& run) const;
    // Empties the file and writes its beginning.
    void Start(const std::string& identity);
    void Write(const std::string& bytes);
    void Sync();
    [[noreturn]] void Refuse(const std::string& why) const;
    [[noreturn]] void Fail(const char* doing, int error) const;

    std::string path_;
    int fd_ = -1;
    std::size_t first_;
    std::size_t next_;
    std::uint64_t end_ = 0; // the end of the last run kept
    std::vector<std::string> keptFailures_;
    std::string setAside_;
    std::chrono::steady_clock::time_point synced_;
};
