// Renames that never replace: a world renamed onto a name taken meanwhile
// keeps both files as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/PosixFile.h"
#include "support/TestUtil.h"

namespace {

TEST(RenameWithoutReplacingTest, RenamesOnlyToAFreeName) {
    testutil::TempDir dir;
    testutil::writeFile(dir.file("a.kelmorvane"), "first");
    testutil::writeFile(dir.file("b.kelmorvane"), "second");
    // Cleared first, so that EEXIST below can only come from this rename.
    errno = 0;
    EXPECT_FALSE(platform::renameWithoutReplacing(dir.file("a.kelmorvane"), dir.file("b.kelmorvane")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(testutil::readFile(dir.file("a.kelmorvane")), "first");
    EXPECT_EQ(testutil::readFile(dir.file("b.kelmorvane")), "second");

    // The same source now goes to a free name, so the refusal above was due to the taken target.
    EXPECT_TRUE(platform::renameWithoutReplacing(dir.file("a.kelmorvane"), dir.file("c.kelmorvane")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.kelmorvane")));
    EXPECT_EQ(testutil::readFile(dir.file("c.kelmorvane")), "first");
    // A missing source is reported by the return value as well, not by an exception.
    EXPECT_FALSE(platform::renameWithoutReplacing(dir.file("missing"), dir.file("d")));
}

} // namespace
