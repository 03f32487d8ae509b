/*
 * Checks how many CPUs the process may use, from the thread's affinity mask and from the CPU quota
 * of its cgroups. The affinity test runs against the real machine, so it takes its expected
 * numbers from what the machine allows. The quota tests need no real cgroup: one writes quota
 * files into a temporary folder and the other passes mount and membership texts as strings.
 * Between them they cover both steps of the quota lookup, finding the folders that bind the
 * process and reading the limit in one folder.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/CpuCount.h"
#include "support/TestUtil.h"

namespace {
namespace cpucounttest {

// The first `count` CPUs of the calling thread's affinity mask.
std::vector<int> firstAllowedCpus(size_t count) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // The pid 0 stands for the calling thread.
    EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    std::vector<int> cpus;
    // The result can be shorter than `count` when fewer CPUs are allowed, so callers have to go by
    // its size.
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < count; ++cpu)
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
    return cpus;
}

// A thread narrowed to a few CPUs (as under taskset) counts only those.
TEST(CpuCount, FollowsTheAffinityMask) {
    // Counted before any narrowing, this is the upper bound for the comparison below, as it
    // already includes a quota.
    const unsigned unnarrowed = platform::usableCpuCount();
    ASSERT_GE(unnarrowed, 1u);
    const std::vector<int> cpus = firstAllowedCpus(3);
    for (size_t n = 1; n <= cpus.size(); ++n) {
        unsigned seen = 0;
        // On Linux the affinity belongs to a thread, so narrowing a thread of its own leaves the
        // test's thread and the next round untouched.
        std::thread narrowed([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (size_t k = 0; k < n; ++k) CPU_SET(cpus[k], &mask);
            // A failed assertion leaves only the lambda. `seen` then stays 0, and the comparison
            // after the join fails as well, since at least 1 is expected.
            ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
            seen = platform::usableCpuCount();
        });
        // The join must come before `seen` is read, because the other thread writes it.
        narrowed.join();
        // A cgroup quota below n lowers both counts alike.
        EXPECT_EQ(seen, std::min<unsigned>(static_cast<unsigned>(n), unnarrowed)) << n << " CPUs";
    }
}

TEST(CpuCount, QuotaFilesOfACgroupFolder) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        // An empty optional means that the folder sets no limit, which is also the answer for
        // files that are missing or damaged.
        std::optional<unsigned> cpus;
    };
    // The limit is quota divided by period, rounded up: 250000 / 100000 = 2.5 gives 3, and 5000 /
    // 100000 gives 1, never 0. In the row with both versions the v1 files alone would give 1, but
    // cpu.max says there is no limit and decides.
    const Case cases[] = {
        {"no files", {}, std::nullopt},
        {"v2 without a quota", {{"cpu.max", "max 100000\n"}}, std::nullopt},
        {"v2 whole CPUs", {{"cpu.max", "200000 100000\n"}}, 2u},
        {"v2 a part is rounded up", {{"cpu.max", "250000 100000\n"}}, 3u},
        {"v2 less than one CPU", {{"cpu.max", "5000 100000\n"}}, 1u},
        {"v2 damaged", {{"cpu.max", "lots 100000\n"}}, std::nullopt},
        {"v2 no period", {{"cpu.max", "200000 0\n"}}, std::nullopt},
        {"v2 wins over v1", {{"cpu.max", "max 100000\n"}, {"cpu.cfs_quota_us", "100000\n"}, {"cpu.cfs_period_us", "100000\n"}},
         std::nullopt},
        {"v1 without a quota", {{"cpu.cfs_quota_us", "-1\n"}, {"cpu.cfs_period_us", "100000\n"}}, std::nullopt},
        {"v1 quota", {{"cpu.cfs_quota_us", "150000\n"}, {"cpu.cfs_period_us", "50000\n"}}, 3u},
        {"v1 without its period", {{"cpu.cfs_quota_us", "150000\n"}}, std::nullopt},
        {"v1 damaged", {{"cpu.cfs_quota_us", "150000 and more\n"}, {"cpu.cfs_period_us", "50000\n"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the files of one row from being read in the next.
        testutil::TempDir folder;
        for (const auto& [name, text] : c.files) testutil::writeFile(folder.file(name), text);
        EXPECT_EQ(platform::cgroupCpuLimit(folder.path()), c.cpus) << c.what;
    }
}

TEST(CpuCount, CgroupFoldersThatBindTheProcess) {
    using Paths = std::vector<std::filesystem::path>;
    struct Case {
        const char* what;
        std::string mountinfo, cgroup;
        Paths folders;
    };
    // In a mountinfo line the fourth field is the root of the mount within its file system and the
    // fifth is the mount point. The file system type follows the lone dash.
    const std::string v2Mount = "30 22 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string v1Mounts = "31 22 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
                                 "32 22 0:29 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
                                 "33 22 0:30 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"
                                 "34 22 0:31 / /proc rw - proc proc rw\n";
    // Folders are listed from the process's own cgroup up to the mount point, since a quota on a
    // parent binds too. The mount's root is cut from the cgroup path: /docker/abc under the root
    // /docker/abc leaves just /sys/fs/cgroup/cpu. Of the v1 mounts only the one with the cpu
    // controller counts, so cpuset is left out.
    const Case cases[] = {
        {"v2, nested", v2Mount, "0::/user.slice/app.scope\n",
         Paths{"/sys/fs/cgroup/user.slice/app.scope", "/sys/fs/cgroup/user.slice", "/sys/fs/cgroup"}},
        {"v2 in a namespace", v2Mount, "0::/\n", Paths{"/sys/fs/cgroup"}},
        {"v1 beside an unused unified tree", v1Mounts, "5:cpuset:/\n4:cpu,cpuacct:/job/7\n0::/\n",
         Paths{"/sys/fs/cgroup/cpu,cpuacct/job/7", "/sys/fs/cgroup/cpu,cpuacct/job", "/sys/fs/cgroup/cpu,cpuacct",
               "/sys/fs/cgroup/unified"}},
        {"a mount of the process's own cgroup",
         "40 22 0:28 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n", "3:cpu:/docker/abc\n",
         Paths{"/sys/fs/cgroup/cpu"}},
        {"a path outside the mount's root", "40 22 0:28 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
         "3:cpu:/elsewhere\n", Paths{"/sys/fs/cgroup/cpu"}},
        {"no cgroup mounts", "34 22 0:31 / /proc rw - proc proc rw\n", "0::/\n", Paths{}},
        {"damaged text", "garbage\n- -\n", "nonsense\n1:\n", Paths{}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::cpuCgroupFolders(c.mountinfo, c.cgroup), c.folders) << c.what;
}

} // namespace cpucounttest
} // namespace
