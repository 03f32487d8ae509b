/*
 * Creates world files with wcreate and reads them back through the store and wdump, then checks
 * that a refused call ends with 1 and overwrites nothing.
 */
#include <gtest/gtest.h>

#include "devtool/StoreFixture.h"
#include "devtool/WCreateCommand.h"
#include "devtool/WDumpCommand.h"

namespace wcreate_command_test {

using namespace storefixture;

TEST(WCreateCommandTest, CreatesAnEmptyStore) {
    testutil::TempDir dir;
    std::string path = dir.file("new.kmv");
    auto result = run<WCreateCommand>({path});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO Empty world file created successfully."));
    {
        // The block closes the store before wdump opens the same file.
        AtomicDataStore store;
        ASSERT_TRUE(store.open(path)) << store.getError();
        EXPECT_TRUE(store.getAllFiles().empty());
    }
    auto dump = run<WDumpCommand>({path});
    EXPECT_EQ(dump.code, 0);
    // Each search text runs on into the next heading, which ties the 1 to block A and the 0 to
    // block B. The blank line right after the tree heading shows that the tree has no entries.
    EXPECT_NE(dump.out.find("  Hash valid?:            1\n\nIndex block B:"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("  Hash valid?:            0\n\nUsing index block: A\n\nTree of hash tables:\n\n"),
              std::string::npos)
        << dump.out;
}

TEST(WCreateCommandTest, RefusalsEndWith1) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("existing.kmv"), "keep me");
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR Syntax: wcreate <filename>"},
        {{"a", "b"}, "ERROR Syntax: wcreate <filename>"},
        {{dir.file("existing.kmv")}, "ERROR Failed to create the world file."},
        {{dir.file("no/such/folder.kmv")}, "ERROR Failed to create the world file."},
    };
    // An existing file and a missing parent folder give the same message; the success line must
    // stay out of the log in each case.
    for (const Case& c : cases) {
        auto result = run<WCreateCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
        EXPECT_FALSE(result.logged("INFO Empty world file created successfully."));
    }
    EXPECT_EQ(testutil::readFile(dir.file("existing.kmv")), "keep me");
}

} // namespace wcreate_command_test
