#include "jobs/usable_cpus.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <vector>

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

bool Contains(const std::vector<std::string>& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Whole CPUs for `quota` microseconds of every `period`, rounded up; 0 for no limit.
unsigned QuotaCpus(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return static_cast<unsigned>((quota + period - 1) / period);
}

// cgroup v2: "max 100000" or "150000 100000".
unsigned CpuMaxCpus(const std::string& folder)
{
    std::istringstream text(FileText(folder + "/cpu.max"));
    std::string quota;
    long long period = 0;
    if (!(text >> quota >> period) || quota == "max")
        return 0;
    try {
        return QuotaCpus(std::stoll(quota), period);
    } catch (const std::exception&) {
        return 0;
    }
}

// cgroup v1: cpu.cfs_quota_us (-1 for none) and cpu.cfs_period_us.
unsigned CfsQuotaCpus(const std::string& folder)
{
    long long quota = 0;
    long long period = 0;
    std::istringstream(FileText(folder + "/cpu.cfs_quota_us")) >> quota;
    std::istringstream(FileText(folder + "/cpu.cfs_period_us")) >> period;
    return QuotaCpus(quota, period);
}

// Where a cgroup hierarchy is mounted, and which of its cgroups the mount shows at its top.
struct TCgroupMount {
    std::string Root;  // a cgroup path, "/" for the whole hierarchy
    std::string Point; // the folder it is mounted on
};

// The mount of the v2 hierarchy (`controller` empty) or of the v1
// hierarchy that holds `controller`.
bool FindMount(const std::string& mounts, const std::string& controller, TCgroupMount& found)
{
    for (const std::string& line : Split(mounts, '\n')) {
        // "id parent dev root point options [optional...] - type source super-options"
        const std::vector<std::string> fields = Split(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const bool matches = controller.empty() ? type == "cgroup2"
                                                : type == "cgroup" && Contains(Split(dash[3], ','), controller);
        if (matches) {
            found = TCgroupMount{fields[3], fields[4]};
            return true;
        }
    }
    return false;
}

// The smallest quota from the cgroup at `path` up to the top of its mount.
template <class TQuotaAt>
unsigned SmallestUpwards(const std::string& root, const TCgroupMount& mount, std::string path, TQuotaAt quotaAt)
{
    // Inside a cgroup namespace the mount's top is the process's own cgroup;
    // "/pod12" is not inside a top of "/pod1".
    const bool belowRoot = path.compare(0, mount.Root.size(), mount.Root) == 0 &&
                           (path.size() == mount.Root.size() || path[mount.Root.size()] == '/');
    if (mount.Root != "/" && belowRoot)
        path.erase(0, mount.Root.size());
    if (path == "/")
        path.clear();
    unsigned smallest = 0;
    for (;;) {
        const unsigned cpus = quotaAt(root + mount.Point + path);
        if (cpus != 0 && (smallest == 0 || cpus < smallest))
            smallest = cpus;
        if (path.empty())
            return smallest;
        const std::size_t slash = path.rfind('/');
        path.erase(slash == std::string::npos ? 0 : slash);
    }
}

unsigned SmallerLimit(unsigned a, unsigned b)
{
    if (a == 0 || b == 0)
        return std::max(a, b);
    return std::min(a, b);
}

// The CPUs of the affinity mask, however many the system has.
unsigned AffinityCpus()
{
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return static_cast<unsigned>(count);
        if (errno != EINVAL)
            break;
    }
    return 0;
}

} // namespace

unsigned CgroupCpuQuota(const std::string& cgroups, const std::string& mounts, const std::string& root)
{
    unsigned limit = 0;
    for (const std::string& line : Split(cgroups, '\n')) {
        // "id:controllers:path"; id 0 with no controllers is the v2 hierarchy.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        TCgroupMount mount;
        if (controllers.empty()) {
            if (FindMount(mounts, "", mount))
                limit = SmallerLimit(limit, SmallestUpwards(root, mount, path, CpuMaxCpus));
        } else if (Contains(Split(controllers, ','), "cpu")) {
            if (FindMount(mounts, "cpu", mount))
                limit = SmallerLimit(limit, SmallestUpwards(root, mount, path, CfsQuotaCpus));
        }
    }
    return limit;
}

unsigned UsableCpuCount()
{
    const unsigned quota =
        CgroupCpuQuota(FileText("/proc/self/cgroup"), FileText("/proc/self/mountinfo"), std::string());
    return std::max(1u, SmallerLimit(AffinityCpus(), quota));
}
