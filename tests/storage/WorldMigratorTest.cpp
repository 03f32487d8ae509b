/*
 * Checks how a stored world is brought up to this build by a chain of steps, one per version.
 * migrate() checks windex.dat, runs the steps from the world's own version to the end of the chain
 * and then puts this build's version in the header; in the failures tested here the header stays
 * as it was. Steps pass their work on through a shared map of staged files, in which an empty
 * entry stands for a deletion. The fixture's tests use a chain of recording steps, while the
 * others use the registered one, mostly on complete old worlds.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "core/Log.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldMigrator.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorld.h"
#include "support/TestItems.h"
#include "items/ItemRegistry.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

namespace {

using testutil::HeaderFields;
using testutil::makeHeader;
using Access = WorldMigratorTestAccess;
using Bytes = std::vector<uint8_t>;


TEST(WorldMigratorChainTest, RegistersOneEntryPerVersionUpToThisBuild) {
    Access::ScopedChain chain;
    Access::initMigrations();
    std::vector<Version> versions = Access::versions();
    // 0.0.15 to 0.0.34 makes 20. Raising the build's version without adding a step breaks the last
    // check below, and adding a step changes this count.
    ASSERT_EQ(versions.size(), 20u);
    for (size_t i = 0; i < versions.size(); ++i)
        EXPECT_EQ(versions[i], (Version{0, 0, static_cast<uint8_t>(15 + i)})) << i;
    Version last = versions.back();
    EXPECT_EQ((Version{last.major, last.minor, static_cast<uint8_t>(last.patch + 1)}), Version::ofThisBuild);
}

// A world store and a chain of the test's own steps, one per version from
// 0.0.15 to 0.0.34, each recording that it ran.
class WorldMigratorTest : public ::testing::Test {
protected:
    // The chain member is built before SetUp runs, so the steps added here go into it. They
    // capture this and must not outlive the fixture.
    void SetUp() override {
        Log::init(logPath);
        for (uint8_t patch = 15; patch < 35; ++patch) {
            Version version{0, 0, patch};
            Access::add(version, [this, version](WorldMigrator& migrator) {
                // Recorded before the custom step is called, so a step that fails is in the list
                // too. A version without a custom step succeeds and changes nothing.
                ran.push_back(version);
                auto custom = steps.find(version);
                return custom == steps.end() || custom->second(migrator);
            });
        }
    }

    // An empty header means that no windex.dat is stored. ASSERT leaves just this helper, so after
    // a failed create the test body would still go on.
    void makeWorld(const Bytes& header, std::map<std::string, Bytes> more = {}) {
        ASSERT_TRUE(store.create(dir.file("world.kelmorvane"))) << store.getError();
        if (!header.empty()) more["windex.dat"] = header;
        store.update(more, 1);
    }

    // An empty error text means success. The staged files land in the fixture's map, which
    // outlives the migrator made here.
    std::string migrate() {
        WorldMigrator migrator(store, files);
        migrator.migrate();
        return migrator.getError();
    }

    // Members are built in the order of their declaration, so dir must stay above logPath, which
    // gets its path from it.
    testutil::TempDir dir;
    std::string logPath = dir.file("migrate.log");
    Access::ScopedChain chain;
    AtomicDataStore store;
    WorldMigrator::FileMap files;
    std::vector<Version> ran;
    std::map<Version, Access::Step> steps;
};

TEST_F(WorldMigratorTest, CurrentWorldRunsNothingAndKeepsItsHeader) {
    Bytes header = makeHeader(HeaderFields{});
    makeWorld(header);
    EXPECT_EQ(migrate(), "");
    EXPECT_TRUE(ran.empty());
    // The size is checked before files["windex.dat"] is used, because operator[] would add a
    // missing entry and so change the count. Reading the header is what stages this one entry.
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(files["windex.dat"], header);
    EXPECT_TRUE(testutil::logMessagesWith(logPath, "Applying migrations").empty());
}

TEST_F(WorldMigratorTest, WalksTheChainFromTheWorldsOwnVersion) {
    // The first step, one in the middle and the last. From 20, 35 - 20 = 15 steps run, 0.0.20 to
    // 0.0.34; from 34 there is one.
    for (uint8_t patch : {15, 20, 34}) {
        SCOPED_TRACE(static_cast<int>(patch));
        ran.clear();
        files.clear();
        // Starts the log again, so that the exact comparison below does not meet messages of an
        // earlier round.
        Log::init(logPath);

        HeaderFields fields;
        fields.version = Version{0, 0, patch};
        fields.id = testutil::idOfBytes(0x30);
        fields.flags = 5;
        fields.avatar = 9;
        fields.blockTable = {"main:air", "main:oldOre", "main:stone"};
        AtomicDataStore world;
        ASSERT_TRUE(world.create(dir.file(formatString("w$+.kelmorvane", patch))));
        world.update({{"windex.dat", makeHeader(fields)}}, 1);
        WorldMigrator migrator(world, files);
        migrator.migrate();
        EXPECT_EQ(migrator.getError(), "");

        std::vector<std::string> expected;
        for (int p = patch; p < 35; ++p) expected.push_back(formatString("Applying migrations for 0.0.$+", p));
        EXPECT_EQ(testutil::logMessagesWith(logPath, "Applying migrations for"), expected);
        EXPECT_EQ(ran.size(), static_cast<size_t>(35 - patch));
        EXPECT_EQ(ran.front(), fields.version);

        // Every field as it was, with this build's version.
        fields.version = Version::ofThisBuild;
        EXPECT_EQ(files["windex.dat"], makeHeader(fields));
    }
}

TEST_F(WorldMigratorTest, VersionsOutsideTheChainFindNoMigration) {
    // 0.0.14 is just below the first step and 0.0.36 just above this build. 0.0.35 itself would
    // not fail, as a current world needs no step.
    for (Version version : {Version{0, 0, 14}, Version{0, 0, 36}, Version{1, 0, 0}}) {
        files.clear();
        HeaderFields fields;
        fields.version = version;
        AtomicDataStore world;
        ASSERT_TRUE(world.create(dir.file(formatString("w$+.kelmorvane", version))));
        world.update({{"windex.dat", makeHeader(fields)}}, 1);
        WorldMigrator migrator(world, files);
        migrator.migrate();
        EXPECT_EQ(migrator.getError(), formatString("No migration found for version $+", version));
        EXPECT_EQ(files.size(), 1u);
        EXPECT_EQ(files["windex.dat"], makeHeader(fields));
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(WorldMigratorTest, RefusesWhatIsNotAWorldHeader) {
    HeaderFields fields;
    fields.version = Version{0, 0, 20};
    Bytes header = makeHeader(fields);
    Bytes wrongMagic = header;
    wrongMagic[4] = 'V';

    struct Case {
        const char* what;
        Bytes header;
        const char* error;
    };
    std::vector<Case> cases = {
        {"missing header", {}, "This is not a Kelmorvane world."},
        {"seven bytes", {header.begin(), header.begin() + 7}, "This is not a Kelmorvane world."},
        {"wrong magic", wrongMagic, "This is not a Kelmorvane world."},
        // A registered version, but fields missing: refused, never rewritten
        // with values the header does not hold.
        {"ends before the id", {header.begin(), header.begin() + 8}, "The windex.dat file is corrupted."},
        {"ends inside the flags", {header.begin(), header.begin() + 26}, "The windex.dat file is corrupted."},
        {"ends after the avatar", {header.begin(), header.begin() + 29}, "The windex.dat file is corrupted."},
        {"ends inside the block table", {header.begin(), header.end() - 3}, "The windex.dat file is corrupted."},
    };
    int n = 0;
    for (const Case& c : cases) {
        files.clear();
        AtomicDataStore world;
        ASSERT_TRUE(world.create(dir.file(formatString("bad$+.kelmorvane", n++))));
        // The other entry keeps the store from being empty, so the first case is about the missing
        // header alone.
        std::map<std::string, Bytes> stored = {{"other.dat", {1}}};
        if (!c.header.empty()) stored["windex.dat"] = c.header;
        world.update(stored, 1);
        WorldMigrator migrator(world, files);
        migrator.migrate();
        EXPECT_EQ(migrator.getError(), c.error) << c.what;
        // There is one staged entry even when the store has no header: the lookup leaves an empty
        // windex.dat in the map, which equals the empty c.header.
        EXPECT_EQ(files.size(), 1u) << c.what;
        EXPECT_EQ(files["windex.dat"], c.header) << c.what;
    }
    // 0.0.20 has a step, yet none ran: the header is checked to its end before the chain starts.
    EXPECT_TRUE(ran.empty());
}

TEST_F(WorldMigratorTest, AFailingStepStopsTheChainAndKeepsTheOldVersion) {
    HeaderFields fields;
    fields.version = Version{0, 0, 24};
    Bytes header = makeHeader(fields);
    makeWorld(header);
    steps[Version{0, 0, 25}] = [](WorldMigrator& migrator) {
        Access::getFile(migrator, "changed.dat") = {7};
        return true;
    };
    steps[Version{0, 0, 26}] = [](WorldMigrator&) { return false; };

    EXPECT_EQ(migrate(), "Migration failed.");
    // 0.0.26 ran and failed, so it is listed, and 0.0.27 never started. The header still says
    // 0.0.24 although two steps succeeded, so the version is not raised step by step.
    EXPECT_EQ(ran, (std::vector<Version>{{0, 0, 24}, {0, 0, 25}, {0, 0, 26}}));
    EXPECT_EQ(files["windex.dat"], header);
    // Staged changes of earlier steps are not undone. After an error the map holds a half-upgraded
    // world, so getError must be checked before the files are used.
    EXPECT_EQ(files["changed.dat"], Bytes{7});
}

TEST_F(WorldMigratorTest, StepsShareStagedFilesReadOnceFromTheStore) {
    HeaderFields fields;
    fields.version = Version{0, 0, 32};
    makeWorld(makeHeader(fields), {{"a.dat", {1, 2}}, {"b.dat", {3}}});
    files["b.dat"] = {}; // staged deletion: not read again from the store

    steps[Version{0, 0, 32}] = [](WorldMigrator& migrator) {
        Bytes& first = Access::getFile(migrator, "a.dat");
        EXPECT_EQ(first, (Bytes{1, 2}));
        // getFile returns a reference to the staged bytes, so this change is staged at once, with
        // no call to write it back. The equal addresses below show that a second call hands out
        // the same buffer and not a new copy from the store.
        first.push_back(9);
        Bytes& second = Access::getFile(migrator, "a.dat");
        EXPECT_EQ(&first, &second);
        EXPECT_TRUE(Access::getFile(migrator, "b.dat").empty());
        EXPECT_TRUE(Access::getFile(migrator, "absent.dat").empty());
        Access::getFile(migrator, "new.dat") = {5};
        return true;
    };
    steps[Version{0, 0, 33}] = [](WorldMigrator& migrator) {
        EXPECT_EQ(Access::getFile(migrator, "a.dat"), (Bytes{1, 2, 9}));
        EXPECT_EQ(Access::getFile(migrator, "new.dat"), Bytes{5});
        return true;
    };
    EXPECT_EQ(migrate(), "");
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(files["a.dat"], (Bytes{1, 2, 9}));
    EXPECT_TRUE(files["b.dat"].empty());
    EXPECT_TRUE(files["absent.dat"].empty());
}

TEST_F(WorldMigratorTest, RemappedBlockNamesKeepTheirIds) {
    HeaderFields fields;
    fields.version = Version{0, 0, 34};
    // Ids 1 and 3 go from main:oreA to main:oreB, and id 4 from main:oreB to main:oreC. Applying
    // the two pairs one after the other would carry ids 1 and 3 on to main:oreC as well. The table
    // keeps its length and order even with a name in it twice, because a block's id is its
    // position.
    fields.blockTable = {"main:air", "main:oreA", "main:stone", "main:oreA", "main:oreB"};
    makeWorld(makeHeader(fields));
    steps[Version{0, 0, 34}] = [](WorldMigrator& migrator) {
        // "main:oreB" is both a new name and a key: each position is renamed once.
        Access::remapBlockTable(migrator, {{"main:oreA", "main:oreB"}, {"main:oreB", "main:oreC"}});
        return true;
    };
    EXPECT_EQ(migrate(), "");
    EXPECT_EQ(testutil::logMessagesWith(logPath, "Remapping block ID"),
              (std::vector<std::string>{"Remapping block ID 1: 'main:oreA' -> 'main:oreB'",
                                        "Remapping block ID 3: 'main:oreA' -> 'main:oreB'",
                                        "Remapping block ID 4: 'main:oreB' -> 'main:oreC'"}));
    fields.version = Version::ofThisBuild;
    fields.blockTable = {"main:air", "main:oreB", "main:stone", "main:oreB", "main:oreC"};
    EXPECT_EQ(files["windex.dat"], makeHeader(fields));
}

// A world of each version from 0.0.15 on, written as that version stored it,
// comes out of the registered chain as the same world of this build.
TEST(WorldMigratorUpgradeTest, EveryOlderVersionUpgradesToTheSameWorld) {
    testitems::registerTestItems();
    Access::ScopedChain chain;
    Access::initMigrations();
    // The range includes 35, this build's own version. That world is stored with the upgraded
    // block table, runs no step and must pass the same checks as the upgraded ones.
    for (uint8_t patch = 15; patch <= 35; ++patch) {
        SCOPED_TRACE(static_cast<int>(patch));
        testutil::TempDir dir;
        Log::init(dir.file("upgrade.log"));
        HeaderFields fields;
        fields.version = Version{0, 0, patch};
        fields.id = testutil::idOfBytes(7);
        fields.flags = 1;
        fields.avatar = 3;
        fields.blockTable = patch == 35 ? oldworld::upgradedBlockTable() : oldworld::oldBlockTable();
        std::map<std::string, Bytes> entries = oldworld::worldOfVersion(patch);
        entries["windex.dat"] = makeHeader(fields);
        AtomicDataStore store;
        ASSERT_TRUE(store.create(dir.file("old.kelmorvane")));
        store.update(entries, 1);

        WorldMigrator::FileMap files;
        WorldMigrator migrator(store, files);
        migrator.migrate();
        ASSERT_EQ(migrator.getError(), "");
        EXPECT_EQ(testutil::logMessagesWith(dir.file("upgrade.log"), "Applying migrations for").size(),
                  static_cast<size_t>(35 - patch));

        fields.version = Version::ofThisBuild;
        fields.blockTable = oldworld::upgradedBlockTable();
        EXPECT_EQ(files.count("windex.dat") ? files["windex.dat"] : entries["windex.dat"], makeHeader(fields));
        // Shows the world as it would be with the staged files written: a staged entry wins over
        // the stored one. An empty staged entry is handed on as empty, so a deleted entry does not
        // reappear with its old bytes.
        oldworld::expectUpgradedWorld([&](const std::string& name) {
            auto staged = files.find(name);
            if (staged != files.end()) return staged->second;
            Bytes stored;
            store.read(name, stored);
            return stored;
        });
    }
    itemRegistry.shutdown();
}

TEST(WorldMigratorUpgradeTest, ADamagedEntryFailsTheUpgradeWithItsName) {
    Access::ScopedChain chain;
    Access::initMigrations();
    testutil::TempDir dir;
    Log::init(dir.file("upgrade.log"));
    HeaderFields fields;
    fields.version = Version{0, 0, 15};
    fields.blockTable = oldworld::oldBlockTable();
    std::map<std::string, Bytes> entries = oldworld::worldOfVersion(15);
    entries["windex.dat"] = makeHeader(fields);
    Bytes& reactor = entries[oldworld::machineEntry({104, 4, 8})];
    // Cutting three bytes leaves the component map incomplete. x 104 lies in the chunk that starts
    // at 96, which is why the path in the error has x96.
    reactor = Bytes(reactor.begin(), reactor.end() - 3);
    AtomicDataStore store;
    ASSERT_TRUE(store.create(dir.file("old.kelmorvane")));
    store.update(entries, 1);

    WorldMigrator::FileMap files;
    WorldMigrator migrator(store, files);
    migrator.migrate();
    EXPECT_EQ(migrator.getError(),
              "The entry 'wgrid/lvl0/x96/y0/z0/mach_104_4_8.dat' is damaged: its component map does not decode.");
    // The damage is met in step 0.0.30, after the fifteen steps from 0.0.15 to 0.0.29 have
    // succeeded, and the header still keeps the version it was stored with.
    EXPECT_EQ(files["windex.dat"], entries["windex.dat"]);
    EXPECT_EQ(testutil::logMessagesWith(dir.file("upgrade.log"), "Applying migrations for").back(),
              "Applying migrations for 0.0.30");
}

} // namespace
