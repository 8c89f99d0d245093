#pragma once

// How many CPUs this process may keep busy: its affinity mask, capped by the
// CPU quota of its cgroup, as a batch scheduler or a container sets them.

#include <string>

// The CPUs in the affinity mask, capped by CgroupCpuQuota, at least 1.
unsigned UsableCpuCount();

// The CPU quota of the process's cgroup under either cgroup version, in
// whole CPUs rounded up, the smallest over the cgroup and its ancestors; 0
// when none of them has a quota. `cgroups` is the text of /proc/self/cgroup,
// `mounts` that of /proc/self/mountinfo; `root` is put before every path
// read (empty for the running system).
unsigned CgroupCpuQuota(const std::string& cgroups, const std::string& mounts, const std::string& root);
