/*
 * Checks that identifiers compare by their bytes, print as version 4 UUID text, and that dump
 * paths of one run share a folder. The dump test works in a temporary current directory, because
 * the log file and the "dumps" folder are relative paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/Log.h"
#include "core/UniqueID.h"
#include "support/TestUtil.h"

namespace {

TEST(UniqueIDTest, EqualOnlyWhenAllBytesMatch) {
    UniqueID a = UniqueID::generate();
    UniqueID b = a;
    EXPECT_EQ(a, b);
    // The first and last byte of each 8-byte half, so a comparison that skips an edge or a half
    // fails.
    for (int i : {0, 7, 8, 15}) {
        UniqueID c = a;
        c.bytes[i] ^= 1;
        EXPECT_NE(a, c) << "byte " << i;
    }
}

TEST(UniqueIDTest, GeneratesDistinctVersion4Identifiers) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string text = formatString("$+", UniqueID::generate());
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4') << text;                               // version nibble
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text; // variant
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UniqueIDTest, DumpPathIsOneFolderPerRun) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    // Must come before the first getDumpPath call, whose log line is read back below.
    Log::init("dump.log");
    std::string first = getDumpPath("wiring.dot");
    std::string second = getDumpPath("other");
    auto folder = std::filesystem::path(first).parent_path();
    EXPECT_EQ(folder, std::filesystem::path(second).parent_path());
    EXPECT_EQ(folder.parent_path(), "dumps");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::string log = testutil::readFile("dump.log");
    // First and last match at the same place means one occurrence, but also holds when there is
    // none; the next check rules that out.
    EXPECT_EQ(log.find("Using dump directory: "), log.rfind("Using dump directory: ")) << "logged once";
    EXPECT_NE(log.find("Using dump directory: " + folder.string()), std::string::npos);
}

} // namespace
