/*
 * Starts the program under test as a child process, its output and error going to files in a
 * scratch folder, and turns its end into a status and two texts. The constructor spawns, Wait
 * reaps and then reads the files, and the destructor kills a child nobody waited for. Wait is for
 * one call per object, since it gives up the process id.
 */
#include "tests/cli/program_run.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TScratchFolder::TScratchFolder()
{
    // mkdtemp writes the chosen name over the X's, so this is a writable array.
    char pattern[] = "/tmp/kestrova-run-test.XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TScratchFolder::~TScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TScratchFolder::Names() const
{
    std::vector<std::string> names;
    DIR* folder = opendir(path_.c_str());
    if (folder == nullptr)
        return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

TProgram::TProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& launcher)
{
    std::vector<std::string> words = launcher;
    words.push_back(KESTROVA_RUN);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must stay unchanged until the spawn.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (streams_ / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (streams_ / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // SIGPIPE at its default, as a login shell starts a program, whatever
    // the test runner ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    // Released before the check, so the throw leaks neither.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " KESTROVA_RUN);
}

TProgram::~TProgram()
{
    // After Wait the id is -1, and kill with -1 would signal every process it may reach. The child
    // is reaped here before streams_ removes its folder.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

TProgramResult TProgram::Wait()
{
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    TProgramResult result;
    // A child killed by signal 9 gives 128 + 9 = 137, as a shell reports it.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.Out = FileText(streams_ / "out");
    result.Err = FileText(streams_ / "err");
    return result;
}

// The temporary lives to the end of the statement, so its files are still there while Wait reads
// them.
TProgramResult RunProgram(const std::vector<std::string>& arguments) { return TProgram(arguments).Wait(); }

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}
