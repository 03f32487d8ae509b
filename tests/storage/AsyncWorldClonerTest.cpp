/*
 * Builds small worlds in a temporary directory, runs AsyncWorldCloner from one path to another and
 * compares the stores, headers and log lines that result. A case first writes its source, mostly
 * through makeWorld, then calls copy, which waits for the background work and returns the error
 * text. It then reopens the destination with a fresh AtomicDataStore. The cases cover plain
 * copies, the options, conversion of a player, failures and migration of older worlds. A case that
 * copies more than once must first remove the files that the next step creates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "core/Async.h"
#include "core/Log.h"
#include "storage/AsyncWorldCloner.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorldBytes.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

namespace async_world_cloner_test {

using testutil::HeaderFields;
using testutil::makeHeader;
using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;

// The same seed gives the same bytes on every run, since the output of mt19937 is fixed by the
// standard; the cast keeps the low 8 bits of each number.
Bytes randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// A failed read is reported but does not stop the loop. Its name still enters the map, because
// files[name] creates the element before the read runs.
Files readAll(AtomicDataStore& store) {
    Files files;
    for (const std::string& name : store.getAllFiles()) EXPECT_TRUE(store.read(name, files[name])) << name;
    return files;
}

class AsyncWorldClonerTest : public ::testing::Test {
protected:
    // Runs once, before the first case: the copies run as asynchronous work, which copy() awaits
    // through the barrier.
    static void SetUpTestSuite() { initAsync(); }

    // The log lies in the case's own temporary directory, so a case that counts messages sees none
    // from another case.
    void SetUp() override { Log::init(logPath); }

    // A world written in several commits, so that the copy meets replaced
    // entries, free regions and more than one 2 MiB block. Written once per
    // process for each header and copied for every case: the sanitizers check
    // each of its megabytes as it is made and stored.
    void makeWorld(const HeaderFields& fields) {
        // Declared before the map and static like it, so the directory outlives every case and the
        // cached paths stay valid until the process ends.
        static testutil::TempDir made;
        static std::map<Bytes, std::string> byHeader;
        Bytes header = makeHeader(fields);
        // The whole header is the key: two cases share a stored world only when every header byte
        // agrees.
        auto found = byHeader.find(header);
        if (found == byHeader.end()) {
            // Nothing is ever erased from the map, so its size gives a name not used before:
            // world0, then world1, and so on.
            const std::string path = made.file("world" + std::to_string(byHeader.size()) + ".kelmorvane");
            {
                // The inner scope ends the store before its file is copied below. If creation
                // fails, the assertion leaves makeWorld before the path is cached, so a broken
                // world is never reused.
                AtomicDataStore store;
                ASSERT_TRUE(store.create(path)) << store.getError();
                store.update({{"windex.dat", header},
                              {"dynamic.dat", {1, 2, 3}},
                              {"wgrid/lvl0/x0/y0/z0/blocks.dat", randomBytes(3 << 20, 1)},
                              {"players/alice.dat", {0xA1, 0xA2}},
                              {"players/bob.dat", {0xB1}}},
                             0);
                store.update({{"dynamic.dat", {4, 5}}, {"machtab.dat", randomBytes(70000, 2)}}, 1);
                // Empty contents delete an entry. machtab.dat, 70000 bytes in the commit before,
                // goes away here and leaves a hole that the copy must not bring back.
                store.update({{"wgrid/lvl0/x16/y0/z0/blocks.dat", randomBytes(100000, 3)}, {"machtab.dat", {}}}, 2);
            }
            found = byHeader.emplace(std::move(header), path).first;
        }
        std::error_code error;
        // copy_file without options fails when the target exists, so a case that calls makeWorld
        // again must remove the source first.
        ASSERT_TRUE(std::filesystem::copy_file(found->second, source, error)) << error.message();
    }

    // Runs a copy to its end; returns its error text.
    std::string copy(bool cheats = false, std::optional<WorldAvatar> avatar = {}, const std::string& player = "") {
        AsyncWorldCloner cloner(source, destination);
        // When the constructor has already failed there is nothing to start, and its error is
        // returned as it is.
        if (cloner.getError().empty()) {
            cloner.start(cheats, avatar, player);
            awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
            // Expected of failed copies too: progress reaches the end whether or not the copy
            // succeeded.
            EXPECT_EQ(cloner.getProgress(), 1.0f);
        }
        EXPECT_TRUE(cloner.isDone());
        return cloner.getError();
    }

    // Uses EXPECT throughout, because the fatal ASSERT macros can only be used in functions that
    // return void. deserialize reports failure by returning 0.
    WorldIndex headerOf(const std::string& path) {
        AtomicDataStore store;
        EXPECT_TRUE(store.open(path)) << store.getError();
        Bytes bytes;
        EXPECT_TRUE(store.read("windex.dat", bytes));
        WorldIndex index;
        std::string error;
        EXPECT_NE(index.deserialize(bytes.data(), bytes.size(), error, false), 0u) << error;
        return index;
    }


    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of declaration.
    testutil::TempDir dir;
    testutil::ScopedPlainWorldType plainType;
    std::string logPath = dir.file("clone.log");
    std::string source = dir.file("old.kelmorvane");
    std::string destination = dir.file("new.kelmorvane");
};

TEST_F(AsyncWorldClonerTest, CopiesACurrentWorldEntryForEntryUnderANewID) {
    HeaderFields fields;
    fields.id = testutil::idOfBytes(0x40);
    fields.avatar = 6;
    makeWorld(fields);
    // Taken before the copy, to show afterwards that the source was not changed by a single byte.
    std::string sourceBytes = testutil::readFile(source);

    EXPECT_EQ(copy(), "");
    EXPECT_EQ(testutil::readFile(source), sourceBytes);
    EXPECT_TRUE(testutil::logMessagesWith(logPath, "Applying migrations").empty());

    Files before, after;
    {
        AtomicDataStore old, copied;
        ASSERT_TRUE(old.open(source));
        ASSERT_TRUE(copied.open(destination)) << copied.getError();
        before = readAll(old);
        after = readAll(copied);
    }
    Bytes header = after["windex.dat"];
    ASSERT_EQ(header.size(), before["windex.dat"].size());
    // Only the id differs.
    UniqueID newID;
    // The id takes the 16 bytes from offset 8 up to 24 of the header.
    std::copy(header.begin() + 8, header.begin() + 24, newID.bytes);
    EXPECT_NE(newID, fields.id);
    // Putting the old id back lets one comparison of the whole maps prove that nothing else
    // changed, in the header or in any other entry.
    std::copy(fields.id.bytes, fields.id.bytes + 16, header.begin() + 8);
    after["windex.dat"] = header;
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.count("machtab.dat"), 0u);

    // The copy's one commit is generation 0 in slot 0, slot 1 wiped.
    std::string copied = testutil::readFile(destination);
    // Two slots of 72 bytes follow the 4 magic bytes: slot 0 from 4 to 76, slot 1 from 76 to 148.
    // The size is asserted first because substr throws when it starts past the end.
    ASSERT_GT(copied.size(), 148u);
    // The length is given because the text begins with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(copied.substr(0, 4), std::string("\0KLW", 4));
    EXPECT_EQ(copied.substr(4 + 32, 8), std::string(8, '\0'));
    EXPECT_EQ(copied.substr(76, 72), std::string(72, '\xFF'));
}

// A copier dropped while its copy runs (a screen closed with the window)
// waits for the copy, whose task works on it, and leaves a whole world.
TEST_F(AsyncWorldClonerTest, DroppedWhileCopyingWaitsForTheCopy) {
    makeWorld(HeaderFields{});
    {
        AsyncWorldCloner cloner(source, destination);
        ASSERT_EQ(cloner.getError(), "");
        // No barrier follows: the cloner is destroyed at the closing brace, possibly with its task
        // still running, so its destructor has to do the waiting.
        cloner.start(false, {}, "");
    }
    AtomicDataStore copied;
    ASSERT_TRUE(copied.open(destination)) << copied.getError();
    Bytes contents;
    EXPECT_TRUE(copied.read("wgrid/lvl0/x0/y0/z0/blocks.dat", contents));
    EXPECT_EQ(contents.size(), 3u << 20);
}

// The copy reads what the source's index reaches, not the file's size: free
// space after the stored data (here 64 MiB of it) is neither read nor
// copied, and the copy holds the same entries.
TEST_F(AsyncWorldClonerTest, CopiesOnlyWhatTheIndexReaches) {
    makeWorld(HeaderFields{});
    const uint64_t stored = std::filesystem::file_size(source);
    // Growing the file adds 64 MiB that no index entry points to. The limit of 1 MiB over the
    // stored size below would be far exceeded if that space were copied.
    std::filesystem::resize_file(source, stored + (64 << 20));

    EXPECT_EQ(copy(), "");
    EXPECT_LT(std::filesystem::file_size(destination), stored + (1 << 20));
    Files before, after;
    {
        AtomicDataStore old, copied;
        ASSERT_TRUE(old.open(source)) << old.getError();
        ASSERT_TRUE(copied.open(destination)) << copied.getError();
        before = readAll(old);
        after = readAll(copied);
    }
    // The headers differ by the new id, so they are left out of the comparison.
    before.erase("windex.dat");
    after.erase("windex.dat");
    EXPECT_EQ(after, before);
}

TEST_F(AsyncWorldClonerTest, CheatsAndAvatarOptions) {
    struct Case {
        uint32_t sourceFlags;
        bool cheats;
        std::optional<WorldAvatar> avatar;
        bool cheatsAfter;
        int avatarAfter;
    };
    // The cheats option can switch cheats on but not off: flags of 1 stay enabled when the copy
    // asks for none. An absent avatar keeps the source's 2, while a given one replaces it.
    const Case cases[] = {
        {0, false, {}, false, 2},
        {0, true, WorldAvatar{11}, true, 11},
        {1, false, {}, true, 2},
        {6, true, {}, true, 2},
    };
    for (const Case& c : cases) {
        // Both files must go before each round: makeWorld cannot copy over an existing source, and
        // the cloner refuses an existing destination.
        std::filesystem::remove(source);
        std::filesystem::remove(destination);
        HeaderFields fields;
        fields.flags = c.sourceFlags;
        fields.avatar = 2;
        makeWorld(fields);
        EXPECT_EQ(copy(c.cheats, c.avatar), "");
        WorldIndex index = headerOf(destination);
        EXPECT_EQ(index.areCheatsEnabled(), c.cheatsAfter) << c.sourceFlags << " " << c.cheats;
        EXPECT_EQ(static_cast<int>(index.getAvatar()), c.avatarAfter);
    }
}

TEST_F(AsyncWorldClonerTest, ConvertsOnePlayerToTheSinglePlayerRecord) {
    makeWorld(HeaderFields{});
    EXPECT_EQ(copy(false, {}, "alice"), "");

    AtomicDataStore copied;
    ASSERT_TRUE(copied.open(destination));
    Files files = readAll(copied);
    EXPECT_EQ(files["singleplayer.dat"], (Bytes{0xA1, 0xA2}));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // no player file may remain, neither the converted one nor the others.
    for (const auto& [name, contents] : files) EXPECT_NE(name.rfind("players/", 0), 0u) << name;
    EXPECT_EQ(files.count("dynamic.dat"), 1u);
    EXPECT_EQ(testutil::logMessagesWith(logPath, "converted to"),
              std::vector<std::string>{"'players/alice.dat' converted to 'singleplayer.dat'"});
    std::vector<std::string> cleared = testutil::logMessagesWith(logPath, "Clearing player file");
    // Sorted so that the test does not depend on the order in which the player files are cleared.
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (std::vector<std::string>{"Clearing player file 'players/alice.dat'",
                                                 "Clearing player file 'players/bob.dat'"}));
}

TEST_F(AsyncWorldClonerTest, PreparationFailures) {
    // No source has been written yet, so opening it is what fails.
    EXPECT_EQ(copy(), "Failed to open the old world file: Failed to open the world file.");
    EXPECT_FALSE(std::filesystem::exists(destination));

    {
        // A sound store without windex.dat opens, but it is not accepted as a world.
        AtomicDataStore store;
        ASSERT_TRUE(store.create(source));
        store.update({{"dynamic.dat", {1}}}, 0);
    }
    EXPECT_EQ(copy(), "This is not a Kelmorvane world.");
    EXPECT_FALSE(std::filesystem::exists(destination));

    std::filesystem::remove(source);
    makeWorld(HeaderFields{});
    // An existing destination is refused and keeps its contents; it is neither overwritten nor
    // removed as a failed copy would be.
    testutil::writeFile(destination, "someone else's file");
    EXPECT_EQ(copy(), "Failed to create the new world file.");
    EXPECT_EQ(testutil::readFile(destination), "someone else's file");
}

TEST_F(AsyncWorldClonerTest, AFailedCopyRemovesItsDestination) {
    HeaderFields old;
    // No migration starts at this version, so the copy fails after it has begun and has to remove
    // its own file.
    old.version = Version{0, 0, 14};
    makeWorld(old);
    EXPECT_EQ(copy(), "Failed to migrate the world: No migration found for version 0.0.14");
    EXPECT_FALSE(std::filesystem::exists(destination));

    std::filesystem::remove(source);
    makeWorld(HeaderFields{});
    EXPECT_EQ(copy(false, {}, "carol"), "Player 'carol' does not exist.");
    EXPECT_FALSE(std::filesystem::exists(destination));

    // The name is free again.
    EXPECT_EQ(copy(false, {}, "bob"), "");
    EXPECT_EQ(headerOf(destination).getGameVersion(), Version::ofThisBuild);
}

TEST_F(AsyncWorldClonerTest, UpgradesAnOlderWorldThroughTheChain) {
    WorldMigratorTestAccess::ScopedChain chain;
    // Registers 20 steps, one for each patch from 15 to 34. A world at 0.0.30 needs only those for
    // 30, 31, 32, 33 and 34, hence the five log messages expected below.
    for (uint8_t patch = 15; patch < 35; ++patch)
        WorldMigratorTestAccess::add(Version{0, 0, patch}, [patch](WorldMigrator& migrator) {
            // Overwrites the {4, 5} that makeWorld stored, so finding {31} in the copy proves that
            // the step's change was written out.
            if (patch == 31) WorldMigratorTestAccess::getFile(migrator, "dynamic.dat") = {31};
            if (patch == 34) WorldMigratorTestAccess::remapBlockTable(migrator, {{"main:oldOre", "main:newOre"}});
            return true;
        });

    HeaderFields fields;
    fields.version = Version{0, 0, 30};
    fields.blockTable = {"main:air", "main:oldOre"};
    makeWorld(fields);
    std::string sourceBytes = testutil::readFile(source);

    EXPECT_EQ(copy(true), "");
    EXPECT_EQ(testutil::readFile(source), sourceBytes);
    EXPECT_EQ(testutil::logMessagesWith(logPath, "Applying migrations for").size(), 5u);

    WorldIndex index = headerOf(destination);
    EXPECT_EQ(index.getGameVersion(), Version::ofThisBuild);
    EXPECT_TRUE(index.areCheatsEnabled());
    EXPECT_EQ(index.getBlockTable(), (std::vector<std::string>{"main:air", "main:newOre"}));
    AtomicDataStore copied;
    ASSERT_TRUE(copied.open(destination));
    Bytes dynamic;
    ASSERT_TRUE(copied.read("dynamic.dat", dynamic));
    EXPECT_EQ(dynamic, Bytes{31});
}

// Worlds the registered chain cannot upgrade (without losing something): the
// copy fails, names what stopped it, and leaves no file behind.
TEST_F(AsyncWorldClonerTest, AWorldTheChainCannotUpgradeLeavesNoCopy) {
    WorldMigratorTestAccess::ScopedChain chain;
    WorldMigratorTestAccess::initMigrations();
    oldworld::OldChunk one, other;
    // One differing cell is enough: both grids convert to the same blocks.dat name, and only grids
    // with different blocks are in conflict.
    other.cells.set(5, 3);
    const struct {
        std::map<std::string, Bytes> entries;
        std::string error;
    } cases[] = {
        {{{"players/dan.dat", {1, 2, 3}}},
         "Failed to migrate the world: The entry 'players/dan.dat' is damaged: the position does not decode."},
        {{{"wgrid/lvl0/x0/y0/z0/grid.dat", one.file()}, {"wgrid/lvl1/x0/y0/z0/grid.dat", other.file()}},
         "both become 'wgrid/lvl0/x0/y0/z0/blocks.dat' but hold different blocks; converting both would lose one of "
         "them."},
        {{{"machtab.dat", {1, 0, 0, 0, 5}}},
         "Failed to migrate the world: The entry 'machtab.dat' is damaged: the machine list does not decode."},
        // A crate short of its 60 stacks cannot be converted: the plain error.
        {{{"machtab.dat", oldworld::machineTable({{1, {1, 2, 3}}})},
          {oldworld::machineEntry({1, 2, 3}), oldworld::machineState({{"", oldworld::ByteWriter().list(oldworld::numberedStacks(59))}})}},
         "Failed to migrate the world: Migration failed."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(source);
        HeaderFields fields;
        fields.version = Version{0, 0, 15};
        fields.blockTable = {"main:air", "main:crate"};
        {
            // Written directly, not through makeWorld, because each case needs its own damaged or
            // conflicting entries beside the header.
            AtomicDataStore store;
            ASSERT_TRUE(store.create(source));
            // The case is const, so its entries are copied before the header is added to them.
            auto entries = c.entries;
            entries["windex.dat"] = makeHeader(fields);
            store.update(entries, 1);
        }
        std::string error = copy();
        // A search, not an equality: the text expected for the two grids is only the end of the
        // full message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

} // namespace async_world_cloner_test
