#include "study/new_file_mode.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// The kernel shows the umask in /proc/self/status, which reads it without
// changing it; only without /proc is it set and set back.
mode_t ReadUmask()
{
    std::ifstream status("/proc/self/status");
    const std::string field = "Umask:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + field.size(), nullptr, 8)) & 0777;
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

const mode_t kUmaskAtLoad = ReadUmask();

} // namespace

mode_t ProcessUmask() { return kUmaskAtLoad; }

mode_t NewFileMode() { return 0666 & ~kUmaskAtLoad; }
