/*
 * Starts the developer tool as a separate process in a temporary directory and judges it by its
 * exit code and by the log and settings files it leaves there. The cases cover command dispatch,
 * the settings file, the size of the worker pool and an interrupt during an import. Runs within
 * one test share a directory and so the same log path, which is why the loops read the log
 * straight after each run. The last test stands apart: it drives TreeWriter in this process
 * against a string stream.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iomanip>
#include <random>
#include <regex>
#include <thread>

#include "devtool/TreeWriter.h"
#include "platform/CpuCount.h"
#include "support/DevToolProgram.h"
#include "support/TestUtil.h"

namespace {
namespace devtooltest {

TEST(KelmorvaneDevToolTest, NoCommandFailsAndLogsFromTheVersionLine) {
    testutil::TempDir dir;
    auto result = testutil::runProgram(testutil::devtoolProgram, {}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
    // The time differs from run to run, so the pattern fixes just its shape. The plain searches in
    // the other tests start at the "] " that closes the time, for the same reason.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(^\[Kelmorvane\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[INFO\] Build version: 0\.0\.35\n)")))
        << log;
    EXPECT_NE(log.find("] [ERROR] No command specified.\n"), std::string::npos) << log;
}

TEST(KelmorvaneDevToolTest, UnknownCommandIsNamedAsTyped) {
    testutil::TempDir dir;
    // "WDUMP" differs from the real command wdump in case alone, so command names must be matched
    // case-sensitively. "a b" must come back whole, as one argument.
    for (const char* name : {"WDUMP", "nosuch", "a b"}) {
        auto result = testutil::runProgram(testutil::devtoolProgram, {name, "operand"}, dir.path());
        EXPECT_EQ(result.exitCode, 1) << name;
        std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
        EXPECT_NE(log.find(std::string("] [ERROR] Unknown command '") + name + "'\n"), std::string::npos) << log;
    }
}

TEST(KelmorvaneDevToolTest, StoreCommandsAreRegisteredWithTheirUsage) {
    testutil::TempDir dir;
    // Run without operands, each of these answers with its usage line. The search is
    // case-sensitive, so "Syntax" and "SYNTAX" are not interchangeable here.
    const std::pair<const char*, const char*> commands[] = {
        {"wcreate", "Syntax: wcreate <filename>"},
        {"wimportdir", "Syntax: wimportdir <world-file> <directory>"},
        {"wdump", "SYNTAX: wdump <world-file>"},
        {"wunpack", "SYNTAX: wunpack <world-file> <target-dir>"},
        {"wsetversion", "SYNTAX: wsetversion <world-file> <version>"},
        {"wtest", "SYNTAX: wtest <world-file>"},
        {"wrepack", "Syntax: wrepack <filename> <newfilename>"},
        {"wscript", "Syntax: wscript <filename> <script-dir>"},
    };
    for (const auto& [name, usage] : commands) {
        auto result = testutil::runProgram(testutil::devtoolProgram, {name}, dir.path());
        EXPECT_EQ(result.exitCode, 1) << name;
        std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
        EXPECT_NE(log.find(std::string("] [ERROR] ") + usage + "\n"), std::string::npos) << log;
    }
}

TEST(KelmorvaneDevToolTest, SettingsFileIsWrittenAndKeepsUnknownKeys) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("kelmorvane-devtool.conf"), "numAsyncThreads=3\nmystery=kept\n");
    testutil::runProgram(testutil::devtoolProgram, {}, dir.path());
    std::string conf = testutil::readFile(dir.file("kelmorvane-devtool.conf"));
    // With a start position of 0, rfind can match nowhere but at the very beginning, so this is a
    // "starts with" test.
    EXPECT_EQ(conf.rfind("# Kelmorvane devtool configuration file.\n", 0), 0u) << conf;
    EXPECT_NE(conf.find("\nnumAsyncThreads=3\n"), std::string::npos) << conf;
    // "anymore." ends a line that the tool itself wrote, so this ties the unknown key to its place
    // directly below that text.
    EXPECT_NE(conf.find("anymore.\nmystery=kept\n"), std::string::npos) << conf;
    // A second run reads back what the first wrote and writes the same file.
    testutil::runProgram(testutil::devtoolProgram, {}, dir.path());
    EXPECT_EQ(testutil::readFile(dir.file("kelmorvane-devtool.conf")), conf);
}

// The worker pool counts the CPUs the tool may run on (here narrowed as
// `taskset` narrows them), not every CPU of the machine: "auto" takes those
// less one, and a larger setting is bounded by them.
TEST(KelmorvaneDevToolTest, AsyncThreadsFollowTheCpusItMayUse) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    // Takes the first three CPUs of the allowed set, or all of them if there are fewer. With CPUs
    // 2, 5, 6 and 7 allowed this gives 2, 5 and 6; a fixed choice of 0 to 2 would hold just one
    // that may be used.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 3; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &narrow), ++taken;

    testutil::TempDir dir;
    const struct {
        const char* conf;
        bool fromSetting;
    } cases[] = {{"numAsyncThreads=auto\n", false}, {"numAsyncThreads=2000\n", true}};
    for (const auto& c : cases) {
        testutil::writeFile(dir.file("kelmorvane-devtool.conf"), c.conf);
        unsigned usable = 0;
        // On Linux the CPU mask belongs to a thread, and a child process inherits it from the
        // thread that forks it. Narrowing a helper thread therefore leaves the test's main thread
        // with all its CPUs.
        std::thread narrowed([&] {
            ASSERT_EQ(sched_setaffinity(0, sizeof narrow, &narrow), 0);
            usable = platform::usableCpuCount(); // at most 3, fewer under a CPU quota
            testutil::runProgram(testutil::devtoolProgram, {}, dir.path());
        });
        narrowed.join();
        // A failed ASSERT inside the lambda leaves the lambda but not the test. `usable` is then
        // still 0, and this check ends the test.
        ASSERT_GE(usable, 1u);
        std::string log = testutil::readFile(dir.file("kelmorvane-devtool.log"));
        // With 3 usable CPUs "auto" gives max(3, 2) - 1 = 2 threads and the setting of 2000 is cut
        // to 3. With 1 usable CPU "auto" still gives max(1, 2) - 1 = 1, not 0.
        std::string expected =
            c.fromSetting ? "Using " + std::to_string(usable) + " async threads, based on the 'numAsyncThreads' setting.\n"
                          : "Using " + std::to_string(std::max(usable, 2u) - 1) + " async threads, based on hardware.\n";
        EXPECT_NE(log.find("] [INFO] " + expected), std::string::npos) << c.conf << log;
    }
}

// Ctrl+C during an import ends the tool at once. The tool is stopped (SIGSTOP) once it has begun, so that the interrupt surely
// lands while the import still runs.
TEST(KelmorvaneDevToolTest, CtrlCStopsAnImport) {
    testutil::TempDir dir;
    ASSERT_EQ(testutil::runProgram(testutil::devtoolProgram, {"wcreate", "w.kmv"}, dir.path()).exitCode, 0);
    std::filesystem::create_directory(dir.path() / "src");
    // The fixed seed gives the same bytes on each run. 64 files of 512 KiB make 32 MiB of data
    // that hardly compresses, which is work enough to catch the import midway.
    std::mt19937 random(7);
    std::string contents(512 * 1024, '\0');
    for (int file = 0; file < 64; ++file) {
        for (char& c : contents) c = static_cast<char>(random());
        testutil::writeFile(dir.file("src/" + std::to_string(file) + ".dat"), contents);
    }

    // Built before the fork, because a child of a process with several threads may not rely on
    // memory allocation until it calls exec.
    const std::string path = testutil::binPath(testutil::devtoolProgram), cwd = dir.path().string();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // As from a terminal: a test run as a background job has the interrupt ignored, which the tool keeps.
        signal(SIGINT, SIG_DFL);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(path.c_str(), path.c_str(), "wimportdir", "w.kmv", "src", static_cast<char*>(nullptr));
        // Reached when execl fails, as it does not return otherwise. _exit skips the exit handlers
        // and stream buffers that the child copied from the test process.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    auto log = [&] { return testutil::readFile(dir.file("kelmorvane-devtool.log")); };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // If the deadline passes, the steps below still run, so the child is interrupted and waited
    // for before an assertion can end the test.
    while (log().find("Importing ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, SIGSTOP);
    int status = 0;
    // WUNTRACED makes the call return for a stopped child as well as for an ended one. Once the
    // stop is reported the log can no longer grow, so the next line reads a settled state.
    waitpid(pid, &status, WUNTRACED);
    bool begun = WIFSTOPPED(status) && log().find("Import completed.") == std::string::npos;
    // The order matters: an interrupt sent to a stopped process stays pending, so it is already
    // waiting when SIGCONT lets the process run again.
    kill(pid, SIGINT);
    kill(pid, SIGCONT);
    // If the first wait reported an end instead of a stop, the child is already reaped and there
    // is nothing left to wait for.
    if (WIFSTOPPED(status)) waitpid(pid, &status, 0);
    ASSERT_TRUE(begun) << "the import was not caught while it ran:\n" << log();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << log();
    EXPECT_EQ(log().find("Import completed."), std::string::npos);
}

TEST(TreeWriterTest, IndentsTwoSpacesPerLevel) {
    std::ostringstream out;
    TreeWriter root(out);
    root.write("World index:");
    TreeWriter child = root.sub();
    // Written through a grandchild before the child has written anything: the indent comes from
    // the writer's own depth, here two levels or four spaces, not from the lines before it.
    child.sub().write("Time of day: $+:$+:$+", 1, 2, 3);
    // A manipulator uses up a $+ but prints nothing. The five placeholders after "0x" take hex,
    // width, fill, 255 and dec, which gives 000000ff, and 12 is then printed in decimal.
    child.write("0x$+$+$+$+$+ to $+", std::hex, std::setw(8), std::setfill('0'), 255u, std::dec, 12);
    root.write("Avatar: $+", 7);
    EXPECT_EQ(out.str(), "World index:\n    Time of day: 1:2:3\n  0x000000ff to 12\nAvatar: 7\n");
}

} // namespace devtooltest
} // namespace
