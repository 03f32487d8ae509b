// The benchmarks as a user runs them, from an empty folder, in their quick
// mode (every figure from one run, the messenger's on a tenth of its
// messages: each path runs, none is timed): each finds the build's asset
// tree beside bin/ (no block falls back to a dummy sprite), ends with 0 after
// its last figure (nothing of the registries is left to the static objects'
// end, whose order the link decides) and, where it has goals, with its ratios
// line. Those that run for minutes on the release build (items, machines,
// store, worldgen, the server, the window ones) are left to their own runs,
// as is the script one, whose agent finishes in one step only as fast as a
// release build runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/BuildPaths.h"
#include "support/TestUtil.h"

namespace {

// Everything the run wrote: its output and the files it left in its folder.
std::string everythingWritten(const testutil::ProcessResult& run, const std::filesystem::path& folder) {
    std::string text = run.out + run.err;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) text += testutil::readFile(entry.path().string());
    return text;
}

// One case a benchmark: each gets a case's time of its own, which a sanitized
// build on two cores needs for the larger ones.
void expectRunsAsAUserRunsIt(const char* name, const std::vector<std::string>& args, bool hasRatios) {
    testutil::TempDir folder;
    testutil::ScopedEnv quick("KELMORVANE_BENCH_QUICK", "1");
    const testutil::ProcessResult run =
        testutil::runProgram(std::string("kelmorvane-bench-") + name, args, folder.path().string());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string written = everythingWritten(run, folder.path());
    EXPECT_EQ(written.find("dummy sprite"), std::string::npos) << written;
    EXPECT_EQ(written.find("pure virtual"), std::string::npos) << written;
    if (hasRatios) {
        EXPECT_NE(run.out.find("\nratios: "), std::string::npos) << run.out;
    }
}

TEST(BenchmarkRunTest, Atlas) { expectRunsAsAUserRunsIt("atlas", {}, false); }
TEST(BenchmarkRunTest, Chunk) { expectRunsAsAUserRunsIt("chunk", {}, true); }
TEST(BenchmarkRunTest, Crowd) { expectRunsAsAUserRunsIt("crowd", {}, false); }
TEST(BenchmarkRunTest, Entities) { expectRunsAsAUserRunsIt("entities", {}, false); }
TEST(BenchmarkRunTest, Login) { expectRunsAsAUserRunsIt("login", {}, false); }
TEST(BenchmarkRunTest, Net) { expectRunsAsAUserRunsIt("net", {}, true); }
// Google Benchmark's own option: one short run of each figure.
TEST(BenchmarkRunTest, Serial) { expectRunsAsAUserRunsIt("serial", {"--benchmark_min_time=0.001"}, false); }
TEST(BenchmarkRunTest, Wiring) { expectRunsAsAUserRunsIt("wiring", {}, true); }
TEST(BenchmarkRunTest, World) { expectRunsAsAUserRunsIt("world", {}, false); }

// The server benchmark takes minutes; its start-up, which loads every
// block's sprites as the server does, is what it shares with the programs.
// The figures' heading ends the start-up, and the run with it.
TEST(BenchmarkRunTest, TheServerBenchmarkStartsWithTheBuildsAssets) {
    testutil::TempDir folder;
    const testutil::ProcessResult run =
        testutil::runProgramUntilOutput("kelmorvane-bench-server", {}, folder.path().string(), "server step (ms", 40);
    EXPECT_TRUE(run.stoppedAtText) << "the start-up did not end: " << run.out << run.err;
    EXPECT_NE(run.out.find("server step (ms"), std::string::npos) << "the start-up did not end: " << run.out << run.err;
    const std::string written = everythingWritten(run, folder.path());
    EXPECT_NE(written.find("Assets directory: " + std::string(KELMORVANE_GENERATED_ASSETS)), std::string::npos)
        << written.substr(0, 2000);
    EXPECT_EQ(written.find("dummy sprite"), std::string::npos) << written.substr(0, 2000);
}

} // namespace
