#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "support/TestUtil.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // A death test's child ends without running destructors, so the folders it made would stay behind:
    // every test folder of this process and of its children is made in one folder of its own, removed
    // when the tests are done. A child, which inherits the variable, leaves that to this process.
    std::optional<testutil::TempDir> root;
    const char* inherited = std::getenv(testutil::tempRootVariable);
    if (!inherited || !*inherited) {
        root.emplace();
        setenv(testutil::tempRootVariable, root->path().c_str(), 1);
    }
    return RUN_ALL_TESTS();
}
