// The test processes' own folders: a death test's child ends without running destructors, yet what it
// made must be gone once the test process that started it has ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestUtil.h"

namespace test_folders_test {

namespace fs = std::filesystem;

// Run only by the test below, in a test process of its own: the child makes a folder with a file in it,
// names the folder in the working folder, and dies.
TEST(TestFoldersTest, DISABLED_ChildDiesAfterMakingAFolder) {
    EXPECT_DEATH(
        {
            testutil::TempDir made;
            testutil::writeFile(made.file("kept"), "x");
            testutil::writeFile("child-folder.txt", made.path().string());
            std::abort();
        },
        "");
}

TEST(TestFoldersTest, NothingADeathTestsChildMadeOutlivesTheTestProcess) {
    testutil::TempDir work, temporary;
    testutil::ProcessResult result;
    {
        // The test process starts as ctest starts it: no folder of an outer test process to use.
        testutil::ScopedEnv tmpdir("TMPDIR", temporary.path().c_str());
        testutil::ScopedEnv root(testutil::tempRootVariable, nullptr);
        result = testutil::runProgram(fs::read_symlink("/proc/self/exe").string(),
                                      {"--gtest_filter=TestFoldersTest.DISABLED_ChildDiesAfterMakingAFolder",
                                       "--gtest_also_run_disabled_tests"},
                                      work.path().string());
    }
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test."), std::string::npos) << result.out;

    // The child made its folder below the temporary folder, and it is gone with everything else there.
    const std::string childFolder = testutil::readFile(work.file("child-folder.txt"));
    ASSERT_FALSE(childFolder.empty()) << "the child named no folder";
    EXPECT_EQ(childFolder.rfind(temporary.path().string() + "/", 0), 0u) << childFolder;
    EXPECT_FALSE(fs::exists(childFolder)) << childFolder;
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

} // namespace test_folders_test
