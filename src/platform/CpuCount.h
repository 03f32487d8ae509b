#pragma once
// How many CPUs this process can keep busy: the CPUs its affinity mask allows
// (taskset, a container's cpuset), lowered by a cgroup CPU quota where one is
// set. std::thread::hardware_concurrency() counts every CPU of the machine.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// 0 when neither the affinity mask nor the machine's CPU count is known.
unsigned usableCpuCount();

// The CPUs a quota of `quota` microseconds every `period` grants, rounded up;
// none for no quota (a negative quota, or a period that is not positive).
std::optional<unsigned> cpusOfQuota(long long quota, long long period);

// The CPU limit set in one cgroup folder: cgroup v2's "cpu.max" ("max 100000"
// or "<quota> <period>"), else cgroup v1's "cpu.cfs_quota_us" and
// "cpu.cfs_period_us" (quota -1: none). None when unset, missing or unreadable.
std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& folder);

// The folders whose CPU limits bind this process, from the text of
// /proc/self/mountinfo and /proc/self/cgroup: the process's own cgroup folder
// under each mounted hierarchy that controls the CPU (cgroup2, or cgroup with
// the cpu controller) and every folder above it up to the mount point.
std::vector<std::filesystem::path> cpuCgroupFolders(const std::string& mountinfo, const std::string& procCgroup);

} // namespace platform
