#pragma once

// Runs kestrova-run in a scratch folder of its own, as a shell would.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A scratch folder, removed with everything in it at the end.
class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The names in it, sorted, without "." and "..".
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

struct TProgramResult {
    int Status = -1; // exit status, or 128 + the signal that ended it
    int Signal = 0;  // the signal that ended it, 0 if it exited
    std::string Out;
    std::string Err;
};

// A started kestrova-run, its standard output and error going to files.
class TProgram {
public:
    // `launcher` (a program and its arguments) runs kestrova-run, if given.
    explicit TProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher = {});
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // The file that receives its standard output.
    std::string OutPath() const { return streams_ / "out"; }
    // Waits for the end and gives what it wrote.
    TProgramResult Wait();

private:
    TScratchFolder streams_;
    pid_t pid_ = -1;
};

// Runs kestrova-run with `arguments` to its end.
TProgramResult RunProgram(const std::vector<std::string>& arguments);

// The whole content of a file; empty if there is none.
std::string FileText(const std::string& path);

// `arguments` followed by `more`.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more);

// Waits, 2 ms at a time and for 10 s at most, until `ready` holds; false if it never did.
template <class TReady>
bool WaitUntil(TReady ready)
{
    for (int k = 0; k < 5000; ++k) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
