/*
 * Runs wsetversion on fixture stores and checks what it changes in windex.dat and what it leaves
 * alone. The tests cover a successful change down to the byte, a header that WorldIndex wrote and
 * must read again afterwards, and a table of refusals. Stores are compared both as files, through
 * readAll, and as raw bytes, because a commit can alter the raw bytes while the files stay equal.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "devtool/StoreFixture.h"
#include "devtool/WSetVersionCommand.h"
#include "storage/WorldIndex.h"

namespace wset_version_command_test {

using namespace storefixture;

TEST(WSetVersionCommandTest, ChangesOnlyTheThreeVersionBytes) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    Files files = soundStore(path);
    auto result = run<WSetVersionCommand>({path, "1.20.255"});
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(result.logged("INFO Version updated successfully."));
    // The expected header is the original one with just these bytes replaced by the three parts of
    // 1.20.255. Each part has a single byte, so 255 is the largest that fits; 1.2.256 is among the
    // refusals below.
    files["windex.dat"][5] = 1;
    files["windex.dat"][6] = 20;
    files["windex.dat"][7] = 255;
    EXPECT_EQ(readAll(path), files);

    // The same version again still commits (a new generation), with the
    // same bytes.
    std::string before = testutil::readFile(path);
    EXPECT_EQ(run<WSetVersionCommand>({path, "1.20.255"}).code, 0);
    EXPECT_EQ(readAll(path), files);
    EXPECT_NE(testutil::readFile(path), before);
}

TEST(WSetVersionCommandTest, HeaderOfThisBuildReadsBackWithTheNewVersion) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    WorldIndex index = WorldIndex::create(true, WorldAvatar{7});
    std::vector<uint8_t> header;
    index.serialize(header);
    // The header is the only file in this store, so the command cannot depend on any other.
    makeStore(path, {{{"windex.dat", header}}});
    ASSERT_EQ(run<WSetVersionCommand>({path, "0.0.30"}).code, 0);

    std::vector<uint8_t> stored = readAll(path).at("windex.dat");
    WorldIndex read;
    std::string error;
    // With the last argument false, a header of another version is refused: the result is 0 and
    // the error is set. With true the same bytes are accepted. The message names this build's own
    // version, so the expected text has to follow when that changes.
    EXPECT_EQ(read.deserialize(stored.data(), stored.size(), error, false), 0u);
    EXPECT_EQ(error, "This world is for version 0.0.30 (you have 0.0.35)");
    EXPECT_NE(read.deserialize(stored.data(), stored.size(), error, true), 0u);
    EXPECT_EQ(read.getGameVersion(), (Version{0, 0, 30}));
    EXPECT_EQ(read.getID(), index.getID());
    EXPECT_TRUE(read.areCheatsEnabled());
    EXPECT_EQ(read.getAvatar(), WorldAvatar{7});
}

TEST(WSetVersionCommandTest, RefusalsLeaveTheStoreUnchanged) {
    testutil::TempDir dir;
    std::string path = dir.file("w.kmv");
    soundStore(path);
    makeStore(dir.file("noheader.kmv"), {{{"dynamic.dat", bytes("d")}}});
    // Seven bytes end at index 6, one short of the last version byte at index 7.
    makeStore(dir.file("short.kmv"), {{{"windex.dat", bytes("KMRNW00")}}});
    // Damaged free-region tables: everything from byte 148 on free, and the
    // free space starting at 2^36.
    soundStore(dir.file("allfree.kmv"));
    // The subtraction wraps round in 64 bits: 0 - 148 is 2^64 - 148, a region that reaches from
    // byte 148 to the very end of the address range. The next table uses the same trick from 2^36.
    rewriteFreeTable(dir.file("allfree.kmv"), {{148, 0 - uint64_t(148)}});
    soundStore(dir.file("far.kmv"));
    rewriteFreeTable(dir.file("far.kmv"), {{uint64_t(1) << 36, 0 - (uint64_t(1) << 36)}});
    // The copies are taken after the damage and before any command runs, so they show whether a
    // refused run wrote anything.
    const std::string allFree = testutil::readFile(dir.file("allfree.kmv"));
    const std::string far = testutil::readFile(dir.file("far.kmv"));
    std::string before = testutil::readFile(path);
    struct Case {
        std::vector<std::string> operands;
        std::string message;
    } cases[] = {
        {{}, "ERROR SYNTAX: wsetversion <world-file> <version>"},
        {{path}, "ERROR SYNTAX: wsetversion <world-file> <version>"},
        {{path, "1.2.3", "x"}, "ERROR SYNTAX: wsetversion <world-file> <version>"},
        {{path, "1.2"}, "ERROR Invalid version string: 1.2"},
        {{path, "1.2.3.4"}, "ERROR Invalid version string: 1.2.3.4"},
        {{path, "1.2.256"}, "ERROR Invalid version string: 1.2.256"},
        {{path, "a.b.c"}, "ERROR Invalid version string: a.b.c"},
        {{path, ""}, "ERROR Invalid version string: "},
        {{dir.file("missing.kmv"), "1.2.3"}, "ERROR Failed to open the world file."},
        {{dir.file("noheader.kmv"), "1.2.3"}, "ERROR Failed to read the windex.dat file!"},
        {{dir.file("short.kmv"), "1.2.3"}, "ERROR windex.dat file too small to have a signature!"},
        {{dir.file("allfree.kmv"), "1.2.3"}, "ERROR Failed to read the free region table."},
        {{dir.file("far.kmv"), "1.2.3"}, "ERROR Failed to read the free region table."},
    };
    for (const Case& c : cases) {
        auto result = run<WSetVersionCommand>(c.operands);
        EXPECT_EQ(result.code, 1) << c.message;
        EXPECT_TRUE(result.logged(c.message)) << c.message;
        EXPECT_FALSE(result.logged("INFO Version updated successfully."));
    }
    EXPECT_EQ(testutil::readFile(path), before);
    EXPECT_EQ(readAll(dir.file("short.kmv")).at("windex.dat"), bytes("KMRNW00"));
    EXPECT_EQ(testutil::readFile(dir.file("allfree.kmv")), allFree);
    // A commit into the region at 2^36 would have grown the file to 64 GiB.
    ASSERT_EQ(std::filesystem::file_size(dir.file("far.kmv")), far.size());
    EXPECT_EQ(testutil::readFile(dir.file("far.kmv")), far);
}

} // namespace wset_version_command_test
