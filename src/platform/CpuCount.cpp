/*
 * Takes the CPU count from the affinity mask, or from the machine when the mask cannot be read,
 * and lowers it to the smallest cgroup limit found. usableCpuCount reads two proc files,
 * cpuCgroupFolders turns their text into folders, and cgroupCpuLimit reads each folder's quota for
 * cpusOfQuota to convert. An unreadable file counts as empty text and an absent limit as nullopt,
 * so a failure on the way leaves the count as it was.
 */
#include "platform/CpuCount.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {

namespace cpucount {

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One whole decimal number with optional white space around it.
std::optional<long long> parseNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // No digits at all or a value beyond long long gives none. Trailing white space is skipped
    // because the kernel ends its files with a newline: "100000\n" is accepted, "12x" is not.
    if (end == begin || errno == ERANGE) return std::nullopt;
    while (*end == ' ' || *end == '\n' || *end == '\t') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

// Empty text gives no parts and a final separator adds none, but "a,,b" keeps its empty middle
// part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
unsigned affinityCount() {
    // The kernel refuses a set smaller than its own mask with EINVAL, so the size doubles from
    // 1024 up to 1048576 CPUs until the call succeeds.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set) return 0;
        size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        int result = sched_getaffinity(0, bytes, set);
        int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        // Saved before CPU_FREE, which might change errno.
        int error = errno;
        CPU_FREE(set);
        if (result == 0) return static_cast<unsigned>(count);
        if (error != EINVAL) return 0; // EINVAL: the mask is larger than the set
    }
    return 0;
}

} // namespace cpucount

std::optional<unsigned> cpusOfQuota(long long quota, long long period) {
    if (quota < 0 || period <= 0) return std::nullopt;
    // Rounds up without adding to quota, which could overflow: 150000 over 100000 is 1 plus 1 for
    // the remainder, so 2. A quota of 0 gives 0, which the clamp raises to 1.
    long long cpus = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::clamp<long long>(cpus, 1, 1 << 20));
}

std::optional<unsigned> cgroupCpuLimit(const std::filesystem::path& folder) {
    std::string max = cpucount::readWholeFile(folder / "cpu.max");
    // A cpu.max with any text decides alone: "max" or a malformed pair returns none without a look
    // at the v1 files.
    if (!max.empty()) {
        std::istringstream in(max);
        std::string quota, period;
        if (!(in >> quota >> period) || quota == "max") return std::nullopt;
        auto q = cpucount::parseNumber(quota), p = cpucount::parseNumber(period);
        if (!q || !p) return std::nullopt;
        return cpusOfQuota(*q, *p);
    }
    auto q = cpucount::parseNumber(cpucount::readWholeFile(folder / "cpu.cfs_quota_us"));
    auto p = cpucount::parseNumber(cpucount::readWholeFile(folder / "cpu.cfs_period_us"));
    if (!q || !p) return std::nullopt;
    return cpusOfQuota(*q, *p);
}

std::vector<std::filesystem::path> cpuCgroupFolders(const std::string& mountinfo, const std::string& procCgroup) {
    // The process's cgroup path in the unified hierarchy and in the v1
    // hierarchy that holds the cpu controller.
    std::optional<std::string> unifiedPath, cpuPath;
    for (const std::string& line : cpucount::split(procCgroup, '\n')) {
        // Each line is "id:controllers:path". Only the first two colons separate, so a path may
        // contain more. "0::/a" sets the unified path, "4:cpu,cpuacct:/b" the v1 path.
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) unifiedPath = path;
        for (const std::string& controller : cpucount::split(controllers, ','))
            if (controller == "cpu") cpuPath = path;
    }

    std::vector<std::filesystem::path> folders;
    for (const std::string& line : cpucount::split(mountinfo, '\n')) {
        // "<id> <parent> <dev> <root> <mount point> <options> [tags...] - <type> <source> <super options>"
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; in >> field;) fields.push_back(field);
        auto dash = std::find(fields.begin(), fields.end(), "-");
        // Guards the indexing below: fields[4] needs five fields, and dash[3] needs three more
        // after the dash.
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4) continue;
        const std::string& type = dash[1];
        std::optional<std::string> path;
        if (type == "cgroup2") {
            path = unifiedPath;
        } else if (type == "cgroup") {
            for (const std::string& option : cpucount::split(dash[3], ','))
                if (option == "cpu") path = cpuPath;
        }
        if (!path) continue;
        // The mount shows the hierarchy from `root` on: the process's folder
        // lies below the mount point by what its path adds to `root`. A path
        // outside `root` (another namespace's view) leaves the mount point.
        const std::string& root = fields[3];
        std::filesystem::path mountPoint = fields[4];
        std::string below;
        // With root "/a", the path "/a/b" leaves "/b" below the mount point. The test for a slash
        // after the prefix keeps "/ab" from matching "/a".
        if (root == "/") below = *path;
        else if (path->compare(0, root.size(), root) == 0 && (path->size() == root.size() || (*path)[root.size()] == '/'))
            below = path->substr(root.size());
        std::filesystem::path folder = mountPoint;
        for (const std::string& part : cpucount::split(below, '/')) {
            // Dropping ".." keeps the folder under the mount point, which the climb below relies
            // on to stop there.
            if (part.empty() || part == "." || part == "..") continue;
            folder /= part;
        }
        // A parent's quota binds its children too, so "/m/a/b" mounted at "/m" yields "/m/a/b",
        // "/m/a" and "/m".
        for (;;) {
            folders.push_back(folder);
            if (folder == mountPoint || !folder.has_parent_path()) break;
            folder = folder.parent_path();
        }
    }
    return folders;
}

unsigned usableCpuCount() {
    unsigned count = cpucount::affinityCount();
    if (count == 0) count = std::thread::hardware_concurrency();
    if (count == 0) return 0;
    std::string mountinfo = cpucount::readWholeFile("/proc/self/mountinfo");
    std::string procCgroup = cpucount::readWholeFile("/proc/self/cgroup");
    // The tightest limit wins: 8 CPUs with quotas worth 4 and 2 give 2.
    for (const std::filesystem::path& folder : cpuCgroupFolders(mountinfo, procCgroup))
        if (std::optional<unsigned> limit = cgroupCpuLimit(folder)) count = std::min(count, *limit);
    return count;
}

} // namespace platform
