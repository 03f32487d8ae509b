// The build's cache of test listings (cmake/list-tests-cached) in front of a stand-in test executable
// that counts its runs, and a stand-in readelf that reads the build ids and engine libraries from files
// beside each binary: a hit must give what the executable would, and a change to the executable or to a
// library it loads must list again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/BuildCacheTest.h"

namespace list_tests_cache_test {

namespace fs = std::filesystem;

class ListTestsCacheTest : public testutil::BuildCacheTest {
protected:
    ListTestsCacheTest() : BuildCacheTest("KELMORVANE_LISTING_CACHE") {}
    void SetUp() override {
        savedPath = std::getenv("PATH");
        fs::create_directories(dir.path() / "tools");
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(dir.path() / "lib");
        // readelf -n <file>: the build id in <file>.id, if any; readelf -d <file>: one line for each
        // library named in <file>.needed.
        writeScript(dir.path() / "tools" / "readelf",
                    "case $1 in\n"
                    "-n) [ -f \"$2.id\" ] && echo \"    Build ID: $(cat \"$2.id\")\" ;;\n"
                    "-d) [ -f \"$2.needed\" ] && while read -r l; do\n"
                    "      echo \" 0x0000000000000001 (NEEDED)  Shared library: [$l]\"; done < \"$2.needed\" ;;\n"
                    "esac\n"
                    "exit 0\n");
        setenv("PATH", ((dir.path() / "tools").string() + ":" + savedPath).c_str(), 1);
        // The executable lists the text of listing.txt beside it, and fails when there is none.
        writeScript(exe(), "[ \"$1\" = --gtest_list_tests ] || exit 2\n" + noteRun() +
                           "cat \"$(dirname \"$0\")/listing.txt\"\n");
        writeFile(dir.path() / "bin" / "listing.txt", "Suite.\n  Case\n");
        writeFile(exe().string() + ".id", "aaaa\n");
        writeFile(exe().string() + ".needed", "libc.so.6\nlibkelmorvane-core.so\n");
        writeFile(library(), "");
        writeFile(library().string() + ".id", "cccc\n");
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    fs::path exe() const { return dir.path() / "bin" / "kelmorvane-test-x"; }
    fs::path library() const { return dir.path() / "lib" / "libkelmorvane-core.so"; }

    // Lists the executable's tests into `output` (below the test's folder); the script's exit code.
    int list(const std::string& output) {
        testutil::ProcessResult result =
            testutil::runProgram(std::string(KELMORVANE_SOURCE_DIR) + "/cmake/list-tests-cached",
                                 {exe().string(), (dir.path() / output).string()}, dir.path().string());
        lastError = result.err;
        return result.exitCode;
    }

    std::string savedPath;
    std::string lastError;
};

TEST_F(ListTestsCacheTest, WithoutACacheFolderTheExecutableListsEveryTime) {
    useNoCache();
    ASSERT_EQ(list("a.txt"), 0) << lastError;
    ASSERT_EQ(list("b.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("a.txt"), "Suite.\n  Case\n");
    EXPECT_EQ(output("b.txt"), output("a.txt"));
}

TEST_F(ListTestsCacheTest, AHitGivesWhatTheExecutableListedAndANewBuildIdListsAgain) {
    useCache(cache());
    ASSERT_EQ(list("first.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(entries(), 1u);

    // The same executable and library in another build: served from the cache, even though the
    // executable would now list something else.
    writeFile(dir.path() / "bin" / "listing.txt", "Other.\n  Case\n");
    ASSERT_EQ(list("again.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 1u);
    EXPECT_EQ(output("again.txt"), "Suite.\n  Case\n");

    // A relinked executable, or only a relinked engine library, lists again; going back to known
    // build ids hits again.
    writeFile(exe().string() + ".id", "bbbb\n");
    ASSERT_EQ(list("exe.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("exe.txt"), "Other.\n  Case\n");
    writeFile(library().string() + ".id", "dddd\n");
    ASSERT_EQ(list("library.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 3u);
    writeFile(exe().string() + ".id", "aaaa\n");
    writeFile(library().string() + ".id", "cccc\n");
    ASSERT_EQ(list("back.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 3u);
    EXPECT_EQ(output("back.txt"), "Suite.\n  Case\n");
    EXPECT_EQ(entries(), 3u);
}

TEST_F(ListTestsCacheTest, WithoutEveryBuildIdTheExecutableListsAndNothingIsKept) {
    useCache(cache());
    // The executable has none.
    fs::remove(exe().string() + ".id");
    ASSERT_EQ(list("a.txt"), 0) << lastError;
    ASSERT_EQ(list("b.txt"), 0) << lastError;
    // A library it loads has none, or is not beside it.
    writeFile(exe().string() + ".id", "aaaa\n");
    fs::remove(library().string() + ".id");
    ASSERT_EQ(list("c.txt"), 0) << lastError;
    fs::remove(library());
    ASSERT_EQ(list("d.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 4u);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(output("d.txt"), "Suite.\n  Case\n");
}

TEST_F(ListTestsCacheTest, AFailedListingFailsLeavesNoListingAndIsNotKept) {
    useCache(cache());
    fs::remove(dir.path() / "bin" / "listing.txt");
    EXPECT_NE(list("bad.txt"), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "bad.txt"));
    EXPECT_EQ(entries(), 0u);
    EXPECT_NE(list("bad.txt"), 0);
    EXPECT_EQ(runs(), 2u);
}

TEST_F(ListTestsCacheTest, ACacheThatCannotBeWrittenOnlyGoesWithoutTheEntry) {
    useUnwritableCache();
    ASSERT_EQ(list("a.txt"), 0) << lastError;
    ASSERT_EQ(list("b.txt"), 0) << lastError;
    EXPECT_EQ(runs(), 2u);
    EXPECT_EQ(output("b.txt"), "Suite.\n  Case\n");
}

} // namespace list_tests_cache_test
