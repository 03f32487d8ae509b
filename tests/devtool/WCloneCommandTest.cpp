/*
 * Runs the devtool's wclone command as a separate program and judges it by its exit code, its log
 * and the entries of the store it leaves behind. One fixture starts from a world made by mkworld
 * and given two player records; the other assembles a version 0.0.15 world, so that cloning has to
 * migrate it. Both use a temporary folder as the program's working directory, so bare world names
 * and the log file resolve there. A store has to be written and closed before the program is
 * started on it; afterwards the tests reopen the result with readAll or compare raw file bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "devtool/StoreFixture.h"
#include "items/ItemRegistry.h"
#include "storage/WorldIndex.h"
#include "support/DevToolProgram.h"
#include "support/OldWorld.h"
#include "support/TestItems.h"
#include "worldgen/SurvivalWorldType.h"
#include "worldgen/WorldTypeRegistry.h"

namespace wclone_command_test {

using namespace storefixture;

class WCloneCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        worldTypeRegistry.registerAllWorldTypes();
        // The last argument, 99, is the seed that the copies are later checked for. If this
        // assertion fails, GoogleTest skips the test body, so no test clones a world that was not
        // made.
        ASSERT_EQ(testutil::runProgram(testutil::devtoolProgram, {"mkworld", "old.kelmorvane", "main:survival", "99"},
                                       dir.path()).exitCode, 0);
        {
            // The inner block ends the store's life before readAll and the tool open the same
            // file.
            AtomicDataStore store;
            ASSERT_TRUE(store.open(dir.file("old.kelmorvane"))) << store.getError();
            store.update({{"players/bob.dat", bytes("bob's record")}, {"players/alice.dat", bytes("alice's record")},
                          {"dynamic.dat", bytes("time")}},
                         1);
        }
        // Snapshot of the entries before any clone; the tests take the original header from it and
        // compare the source with it at the end.
        source = readAll(dir.file("old.kelmorvane"));
    }
    void TearDown() override { worldTypeRegistry.shutdown(); }

    // Puts the options after the two fixed world names, so a case lists just what differs from a
    // plain clone.
    testutil::ProcessResult clone(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"wclone", "old.kelmorvane", "new.kelmorvane"};
        args.insert(args.end(), options.begin(), options.end());
        return testutil::runProgram(testutil::devtoolProgram, args, dir.path());
    }

    // Deserializing has to consume the header to its last byte, so trailing bytes count as a
    // failure too. The check is an EXPECT because ASSERT macros need a function that returns void;
    // after a failure the caller still gets an index, but its values mean nothing.
    static WorldIndex headerOf(const Files& files) {
        const auto& header = files.at("windex.dat");
        WorldIndex index;
        std::string error;
        EXPECT_EQ(index.deserialize(header.data(), header.size(), error, false), header.size()) << error;
        return index;
    }

    std::string log() const { return testutil::readFile(dir.file("kelmorvane-devtool.log")); }

    testutil::TempDir dir;
    Files source;
};

// An option must change its own part of the copy and nothing else: each case states cheats, avatar
// and single-player form together, while seed and dynamic.dat must come through unchanged. An
// empty name, as in "--singleplayer=", acts as if the option were absent, so the players/ entries
// stay.
TEST_F(WCloneCommandTest, CopiesWithEachOption) {
    const struct {
        std::vector<std::string> options;
        bool cheats;
        int avatar;
        bool singlePlayer;
    } cases[] = {
        {{}, false, 0, false},
        {{"--enable-cheats"}, true, 0, false},
        {{"--set-avatar=5"}, false, 5, false},
        // Blanks and a sign before the number, anything after it; the last avatar counts.
        {{"--set-avatar=3", "--set-avatar= +15th"}, false, 15, false},
        {{"--singleplayer="}, false, 0, false},
        {{"--singleplayer=bob", "--enable-cheats", "--set-avatar=0"}, true, 0, true},
    };
    WorldIndex original = headerOf(source);
    for (const auto& c : cases) {
        // The tool refuses a target that exists, so the copy of the previous case has to go first.
        // On the first pass there is nothing to remove, which is not an error.
        std::filesystem::remove(dir.file("new.kelmorvane"));
        std::string shown;
        for (const auto& option : c.options) shown += option + " ";
        SCOPED_TRACE(shown);
        auto result = clone(c.options);
        ASSERT_EQ(result.exitCode, 0) << log();
        EXPECT_NE(log().find("] [INFO] World successfully cloned.\n"), std::string::npos);

        Files copy = readAll(dir.file("new.kelmorvane"));
        WorldIndex index = headerOf(copy);
        // A copy is a world of its own and gets a fresh ID; the other header values are compared
        // with the case.
        EXPECT_NE(index.getID(), original.getID());
        EXPECT_EQ(index.areCheatsEnabled(), c.cheats);
        EXPECT_EQ(static_cast<int>(index.getAvatar()), c.avatar);
        std::string error;
        // The cast gives null if the settings belong to another world type, so the assertion must
        // come before the seed is read.
        auto settings = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(index.loadWorldTypeSettings(error));
        ASSERT_TRUE(settings) << error;
        EXPECT_EQ(settings->getSeed(), 99u);
        EXPECT_EQ(copy.at("dynamic.dat"), bytes("time"));
        // With a player chosen, that player's record moves to singleplayer.dat and both players/
        // entries disappear, alice's as well as bob's own.
        if (c.singlePlayer) {
            EXPECT_EQ(copy.at("singleplayer.dat"), bytes("bob's record"));
            EXPECT_EQ(copy.count("players/bob.dat") + copy.count("players/alice.dat"), 0u);
        } else {
            EXPECT_EQ(copy.count("singleplayer.dat"), 0u);
            EXPECT_EQ(copy.at("players/alice.dat"), bytes("alice's record"));
        }
    }
    // The source is only read.
    EXPECT_EQ(readAll(dir.file("old.kelmorvane")), source);
}

// A refused command ends with 1, logs its reason and leaves no file under the new name, wherever
// it gave up: on the syntax, on an option, on the source or on the target.
TEST_F(WCloneCommandTest, RefusalsLeaveNoCopy) {
    testutil::writeFile(dir.file("taken.kelmorvane"), "keep me");
    const char* const usage = "Syntax: wclone <filename> <newfilename> [--enable-cheats] [--set-avatar=<number>] "
                              "[--singleplayer=<player-name>]";
    // The avatar cases surround the accepted range: 15 passes in the test above, 16 is one too
    // many and -1 one too few. 4294967296 is 2^32, which would become 0, a valid avatar, if it
    // were cut to 32 bits. The message repeats the text after the equals sign, so it ends in a
    // blank when that text is empty.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"wclone"}, usage},
        {{"wclone", "old.kelmorvane"}, usage},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--set-avatar=16"}, "Invalid avatar number: 16"},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--set-avatar=-1"}, "Invalid avatar number: -1"},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--set-avatar=five"}, "Invalid avatar number: five"},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--set-avatar="}, "Invalid avatar number: "},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--set-avatar=4294967296"},
         "Invalid avatar number: 4294967296"},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--enable-cheats", "--cheats"}, "Unknown option: --cheats"},
        {{"wclone", "old.kelmorvane", "new.kelmorvane", "--singleplayer=carol"},
         "Failed to clone the world: Player 'carol' does not exist."},
        {{"wclone", "missing.kelmorvane", "new.kelmorvane"},
         "Failed to clone the world: Failed to open the old world file: Failed to open the world file."},
        {{"wclone", "old.kelmorvane", "taken.kelmorvane"},
         "Failed to clone the world: Failed to create the new world file."},
    };
    for (const auto& c : cases) {
        auto result = testutil::runProgram(testutil::devtoolProgram, c.args, dir.path());
        EXPECT_EQ(result.exitCode, 1) << c.message;
        // The prefix and the line break pin the message to a whole line end, so a longer message
        // that merely starts the same does not match.
        EXPECT_NE(log().find("] [ERROR] " + c.message + "\n"), std::string::npos) << log();
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.kelmorvane"))) << c.message;
    }
    // The file that was in the way must keep its contents, not just its name.
    EXPECT_EQ(testutil::readFile(dir.file("taken.kelmorvane")), "keep me");
}

// A world whose free-region table lists its stored data, or space far past
// its end, as free is refused as it is: no copy, the old file untouched.
TEST_F(WCloneCommandTest, ADamagedFreeRegionTableLeavesNoCopy) {
    const std::string path = dir.file("old.kelmorvane");
    const std::string sound = testutil::readFile(path);
    // Each table has one region that runs to the end of the 64-bit range: base 148 plus size 2^64
    // - 148 wraps to 0, and so does 2^36 plus its size. A check on base plus size that ignores the
    // wrap would take both for tiny. The first begins right behind the two index blocks (4 + 2 *
    // 72 = 148).
    const std::vector<AtomicDataStore::Region> tables[] = {
        {{148, 0 - uint64_t(148)}},
        {{uint64_t(1) << 36, 0 - (uint64_t(1) << 36)}},
    };
    for (const auto& regions : tables) {
        // Start again from the sound bytes, so the second table is not written on top of the first
        // one's damage.
        testutil::writeFile(path, sound);
        rewriteFreeTable(path, regions);
        // Taken after the table was rewritten: the clone may neither repair nor otherwise touch
        // the file it refuses.
        const std::string damaged = testutil::readFile(path);
        auto result = clone({});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(log().find("] [ERROR] Failed to clone the world: Failed to open the old world file: Failed to read "
                             "the free region table.\n"),
                  std::string::npos)
            << log();
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.kelmorvane")));
        EXPECT_EQ(testutil::readFile(path), damaged);
    }
}

// A world of 0.0.15, every entry in that version's layouts, copied into a
// world of this build.
class WCloneOldWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        worldTypeRegistry.registerAllWorldTypes();
        testitems::registerTestItems();
    }
    // Shuts the registries down in the reverse order of SetUp.
    void TearDown() override {
        itemRegistry.shutdown();
        worldTypeRegistry.shutdown();
    }

    // The eight settings bytes hold the seed with its lowest byte first, so this world has seed
    // 99.
    static testutil::HeaderFields header() {
        testutil::HeaderFields fields;
        fields.version = Version{0, 0, 15};
        fields.typeID = "main:survival";
        fields.settings = {99, 0, 0, 0, 0, 0, 0, 0};
        fields.blockTable = oldworld::oldBlockTable();
        return fields;
    }
    // Takes the entries by value, because the header is added to them here; a windex.dat already
    // among them is replaced.
    void makeOldWorld(Files entries) {
        entries["windex.dat"] = testutil::makeHeader(header());
        makeStore(dir.file("old.kelmorvane"), {entries});
    }
    std::string log() const { return testutil::readFile(dir.file("kelmorvane-devtool.log")); }

    testutil::TempDir dir;
};

TEST_F(WCloneOldWorldTest, UpgradesTheCopyAndLeavesTheOldFile) {
    makeOldWorld(oldworld::worldOfVersion(15));
    // Raw bytes rather than entries, so even a rewrite that kept the contents would show up in the
    // old file.
    std::string before = testutil::readFile(dir.file("old.kelmorvane"));
    auto result = testutil::runProgram(testutil::devtoolProgram, {"wclone", "old.kelmorvane", "new.kelmorvane"},
                                       dir.path());
    ASSERT_EQ(result.exitCode, 0) << log();
    EXPECT_EQ(occurrences(log(), "] [INFO] Applying migrations for "), 20u);
    EXPECT_NE(log().find("] [INFO] World successfully cloned.\n"), std::string::npos);
    EXPECT_EQ(testutil::readFile(dir.file("old.kelmorvane")), before);

    Files copy = readAll(dir.file("new.kelmorvane"));
    WorldIndex index;
    std::string error;
    const auto& headerBytes = copy.at("windex.dat");
    ASSERT_EQ(index.deserialize(headerBytes.data(), headerBytes.size(), error, false), headerBytes.size()) << error;
    EXPECT_EQ(index.getBlockTable(), oldworld::upgradedBlockTable());
    // No name in the copy may contain grid.dat, whatever folder it is in; the old entries of that
    // kind must not be carried along.
    for (const auto& [name, contents] : copy) EXPECT_EQ(name.find("grid.dat"), std::string::npos) << name;
    // The checker looks entries up through this function. A missing name yields an empty vector
    // instead of an exception, so the checker can report it itself.
    oldworld::expectUpgradedWorld([&copy](const std::string& name) {
        auto found = copy.find(name);
        return found == copy.end() ? std::vector<uint8_t>{} : found->second;
    });
}

// One entry that does not decode must fail the whole clone, and the error names both the entry and
// the part that broke.
TEST_F(WCloneOldWorldTest, ADamagedEntryLeavesNoCopy) {
    Files entries = oldworld::worldOfVersion(15);
    // A reference into the map, so the shortened record is what makeOldWorld stores. The first 30
    // bytes are kept, which makes decoding stop at the velocity.
    std::vector<uint8_t>& bob = entries.at("singleplayer.dat");
    bob = std::vector<uint8_t>(bob.begin(), bob.begin() + 30);
    makeOldWorld(entries);
    auto result = testutil::runProgram(testutil::devtoolProgram, {"wclone", "old.kelmorvane", "new.kelmorvane"},
                                       dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(log().find("] [ERROR] Failed to clone the world: Failed to migrate the world: The entry "
                         "'singleplayer.dat' is damaged: the legacy velocity does not decode.\n"),
              std::string::npos)
        << log();
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.kelmorvane")));
}

} // namespace wclone_command_test
