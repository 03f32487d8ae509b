/*
 * Runs wrepack on a small store built by the fixture and checks the copy it writes. One test
 * compares the files and sizes of the old and new stores, then maps the new one with wtest; the
 * other goes through operands the command must refuse. Each test works in its own temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/NumberFormat.h"
#include "devtool/StoreFixture.h"
#include "devtool/WRepackCommand.h"
#include "devtool/WTestCommand.h"

namespace fs = std::filesystem;

namespace wrepack_command_test {

using namespace storefixture;

TEST(WRepackCommandTest, DropsFreeSpaceAndKeepsEveryFile) {
    testutil::TempDir dir;
    std::string oldPath = dir.file("old.kmv"), newPath = dir.file("new.kmv");
    Files files = soundStore(oldPath);
    auto result = run<WRepackCommand>({oldPath, newPath});
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(readAll(newPath), files);

    uint64_t oldSize = fs::file_size(oldPath), newSize = fs::file_size(newPath);
    EXPECT_LT(newSize, oldSize);
    EXPECT_TRUE(result.logged("INFO Reading players/alice.dat..."));
    EXPECT_TRUE(result.logged("INFO Repacking..."));
    // The size report is the tail of the log; progress messages such as the Reading lines come
    // before it.
    std::vector<std::string> report(result.log.end() - 4, result.log.end());
    // The decrease is 100 minus the new size as a percentage of the old, rounded down: 1000 bytes
    // repacked to 333 give 333 * 100 / 1000 = 33, reported as 67%.
    EXPECT_EQ(report, (std::vector<std::string>{
                          "INFO Repack complete.",
                          "INFO   Old size:      " + formatDataSize(oldSize),
                          "INFO   New size:      " + formatDataSize(newSize),
                          formatString("INFO   Size decrease: $+%", 100 - int64_t(newSize * 100 / oldSize)),
                      }));

    // The only free region left is the trailing one.
    auto map = run<WTestCommand>({newPath});
    EXPECT_EQ(map.code, 0);
    // The escape byte right after the name keeps the "Free region table" row out of the count.
    size_t freeRows = occurrences(map.out, "Free region\x1b");
    EXPECT_EQ(freeRows, 1u) << map.out;
}

TEST(WRepackCommandTest, RefusalsEndWith1) {
    testutil::TempDir dir;
    std::string oldPath = dir.file("old.kmv");
    soundStore(oldPath);
    testutil::writeFile(dir.file("existing.kmv"), "keep me");
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR Syntax: wrepack <filename> <newfilename>"},
        {{oldPath}, "ERROR Syntax: wrepack <filename> <newfilename>"},
        {{dir.file("missing.kmv"), dir.file("new.kmv")}, "ERROR Failed to open the old world file."},
        {{oldPath, dir.file("existing.kmv")}, "ERROR Failed to create the new world file."},
    };
    for (const Case& c : cases) {
        auto result = run<WRepackCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
        EXPECT_FALSE(result.logged("INFO Repack complete."));
    }
    // A refused run must neither overwrite an existing target nor leave a new file behind.
    EXPECT_EQ(testutil::readFile(dir.file("existing.kmv")), "keep me");
    EXPECT_FALSE(fs::exists(dir.file("new.kmv")));
}

} // namespace wrepack_command_test
