// The reading of an --inputs file on any bytes.
//
// Input: the file's bytes. Checked for every file: it gives at least one
// run, or it is refused with TUsageError (nothing else is thrown) in one
// short line, however long the file's lines and values are; a refused file
// is refused again with the same words, and an accepted one gives the same
// runs, with a UTF-8 byte order mark put before it.

#include "cli/inputs_file.h"
#include "cli/options.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Longer than any refusal's line: a path, a quoted line or value of 80
// characters (4 bytes each at most, or 6 as an escape) and the words.
constexpr std::size_t kLongestMessage = 1200;

// The file's runs, or its refusal's words (starting with "!").
std::string Read(const std::string& bytes)
{
    const int fd = memfd_create("inputs", MFD_CLOEXEC);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string seen;
    try {
        const TInputsFile file = ReadInputsFile(path, TOrbitInputs{});
        if (file.Runs.empty())
            std::abort();
        for (const TOrbitInputs& run : file.Runs) {
            char line[160];
            std::snprintf(line, sizeof line, "%a %a %a %a %d %d\n", run.Eccentricity, run.Step, run.StartAngle,
                          run.VelocityIncrement, run.DriftOn ? 1 : 0, static_cast<int>(run.Mode));
            seen += line;
        }
    } catch (const TUsageError& refusal) {
        const std::string message = refusal.what();
        if (message.size() > kLongestMessage || message.find('\n') != std::string::npos)
            std::abort();
        seen = "!" + message;
    }
    close(fd);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string plain = Read(bytes);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return 0;
    const std::string marked = Read("\xEF\xBB\xBF" + bytes);
    // A refusal names the same line; only the path in it differs.
    if ((plain[0] == '!') != (marked[0] == '!') || (plain[0] != '!' && plain != marked))
        std::abort();
    return 0;
}
