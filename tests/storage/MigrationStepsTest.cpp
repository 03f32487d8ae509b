/*
 * Checks the upgrade steps that rewrite an old world's player files, chunk files, machine states
 * and block names into newer layouts. A test builds old-format bytes with the fixture helpers,
 * hands them to a MigrationRun as named entries plus a block table, calls a MigrationSteps
 * function on its migrator, and compares the resulting entries and log lines with expected ones.
 * Bad input is checked through the step's false result together with run.failure() or the log.
 * Steps are not chained here: a test for a later step writes that step's input layout by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "items/ItemRegistry.h"
#include "storage/MigrationSteps.h"
#include "support/MigrationFixtures.h"
#include "support/OldWorldBytes.h"
#include "support/TestItems.h"

namespace migration_steps_test {

using namespace oldworld;
using Access = WorldMigratorTestAccess;
using Entries = std::map<std::string, Bytes>;
using Stacks = std::vector<Bytes>;

// itemRegistry is a global, so it is filled before a test body and shut down after it; otherwise
// registrations would carry over into the next test in the same process.
class MigrationStepsTest : public ::testing::Test {
protected:
    void SetUp() override { testitems::registerTestItems(); }
    void TearDown() override { itemRegistry.shutdown(); }
};

// Four players cover the two old number forms and the length edge cases of the item list. A NaN in
// legacyVelocity.x marks a fixed-point file, whose position is copied as it is; a number there
// marks a floating-point file, whose position and velocity are scaled by 2^32.
TEST_F(MigrationStepsTest, PlayerFilesGetFixedPointNumbersAndAnItemContainer) {
    Bytes relic = stack("main:ancientRelic", 3, {0xDE, 0xAD});
    OldPlayer alice;
    // In 32.32 fixed point 1 << 32 is the value 1.0. It needs more than 32 bits, so a conversion
    // that narrowed the coordinate would lose it.
    alice.position = {int64_t(1) << 32, -5, 7};
    alice.legacyVelocity = {nanFloat, 3.0f, 4.0f}; // only x decides the form
    alice.first = 0.25f;
    alice.second = -1.5f;
    // 52 stacks fill the 50 inventory slots and reach two slots into the 5 of equipment, so the
    // split falls inside the list and the equipment is only partly filled.
    alice.inventory = numberedStacks(52, 7);
    alice.inventory[3] = relic;
    alice.name = "alice";
    alice.skin = ByteWriter().str("VSP").u32(2).u32(1).u32(1).raw({1, 2, 3, 4, 5, 6, 7, 8});
    // The second milestone count is 2^40, which checks that the 64-bit value is not cut to 32
    // bits.
    alice.milestones = ByteWriter().u32(2).str("main:stone").u64(5).str("main:iron").u64(uint64_t(1) << 40);
    alice.flag = true;
    alice.pins =
        ByteWriter().u32(1).str("home").i32(-4).i32(9).u8(1).u8(10).u8(20).u8(30).u8(255).u8(1).u8(2).u8(3).u8(4);
    // For a fixed-point file these three numbers are the velocity, and they reappear as {10, -20,
    // 30} in the expected record.
    alice.after = ByteWriter().i64(10).i64(-20).i64(30);

    OldPlayer bob;
    bob.floating = true;
    // 1e-10 times 2^32 is about 0.43, so both tiny values must become 0. Rounding down instead of
    // truncating would turn the negative one into -1.
    bob.floatPosition = {-1.5, 1e-10, -1e-10};
    bob.legacyVelocity = {0.5f, -0.25f, 0.0f};
    // 60 stacks are more than the 50 inventory and 5 equipment slots can hold together.
    bob.inventory = numberedStacks(60);
    bob.name = "bob";
    // In this form the velocity comes from legacyVelocity, so the 99s must not show up in the
    // result; the expected record has 0.5 and -0.25 scaled to 2147483648 and -1073741824.
    bob.after = ByteWriter().i64(99).i64(99).i64(99); // not the floating-point form's own

    OldPlayer single;
    single.position = {3, 4, 5};
    single.inventory = {stack("main:pickaxe", 1)};
    single.name = "me";
    Bytes singleFile = playerFile(single);
    singleFile.resize(singleFile.size() - 4); // ends after its flag: no pins, no velocity

    OldPlayer empty;
    empty.name = "nobody";

    // The last two names are near misses, one in the folder 'player' and one with an extra '.bak'.
    // Matching on a loose prefix or suffix would pick them up, and the isStaged checks below would
    // notice.
    Entries entries = {{"players/alice.dat", playerFile(alice)},
                       {"players/empty.dat", playerFile(empty)},
                       {"players/bob.dat", playerFile(bob)},
                       {"singleplayer.dat", singleFile},
                       {"player/x.dat", {1, 2, 3}},
                       {"singleplayer.dat.bak", {4, 5}}};
    MigrationRun run(entries, {"main:air"});
    ASSERT_TRUE(MigrationSteps::convertPlayerFiles(run.migrator));

    // The expected record is built from the position and velocity passed here, with the remaining
    // fields taken from the same OldPlayer that produced the input. Comparing whole entries
    // therefore also covers name, skin, milestones, flag and pins.
    Bytes aliceRecord = playerRecord16({int64_t(1) << 32, -5, 7}, {10, -20, 30}, alice);
    EXPECT_EQ(run.entry("players/alice.dat"), aliceRecord);
    EXPECT_TRUE(contains(aliceRecord, relic)); // a kind this build does not know, byte for byte
    // 0.5 and -1.5 times 2^32; 1e-10 and -1e-10 truncate to 0.
    EXPECT_EQ(run.entry("players/bob.dat"), playerRecord16({-6442450944, 0, 0}, {2147483648, -1073741824, 0}, bob));
    // With nothing after the flag, the velocity falls back to zero instead of the file counting as
    // damaged.
    EXPECT_EQ(run.entry("singleplayer.dat"), playerRecord16({3, 4, 5}, {0, 0, 0}, single));
    // An empty list: three stores, every slot empty.
    EXPECT_EQ(run.entry("players/empty.dat"), playerRecord16({0, 0, 0}, {0, 0, 0}, empty));
    // The bytes decoded here come from the container helper, not from the migrated entry. The
    // check shows that the helper's layout reads back as real ItemStacks, so that a byte
    // comparison against it means something.
    expectContainer(
        container({{"inventory", slice({}, 0, 50)}, {"equipment", slice({}, 0, 5)}, {"trash", {emptyStack()}}}),
        {{"inventory", std::vector<ItemStack>(50)},
         {"equipment", std::vector<ItemStack>(5)},
         {"trash", {ItemStack()}}});
    EXPECT_FALSE(run.isStaged("player/x.dat"));
    EXPECT_FALSE(run.isStaged("singleplayer.dat.bak"));

    // The game reads the container: 50 inventory slots, then 5 of equipment.
    Bytes items = container({{"inventory", slice(bob.inventory, 0, 50)},
                             {"equipment", slice(bob.inventory, 50, 5)},
                             {"trash", {emptyStack()}}});
    // The second range starts at index 50, so the equipment must continue the numbering where the
    // inventory stopped.
    expectContainer(
        items,
        {{"inventory", numberedItemStacks(0, 50)}, {"equipment", numberedItemStacks(50, 5)}, {"trash", {ItemStack()}}});

    // Sorting keeps the expectation independent of the order in which the step visits the files.
    std::vector<std::string> logged = run.log("Converting player file");
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "Converting player file 'players/alice.dat': from fixed-point format (legacyVel=nan)",
                          "Converting player file 'players/bob.dat': from floating-point format",
                          "Converting player file 'players/empty.dat': from fixed-point format (legacyVel=nan)",
                          "Converting player file 'singleplayer.dat': from fixed-point format (legacyVel=nan)"}));
}

// Each case damages one thing in an otherwise good file and expects a message naming both the
// entry and the part that failed.
TEST_F(MigrationStepsTest, ADamagedPlayerFileFailsTheUpgradeNamingIt) {
    OldPlayer good;
    good.name = "good";
    OldPlayer badSkin = good;
    // Alice's skin above pairs a 2 with 8 bytes; here 65 goes with 260 bytes, the same four per
    // unit. The data is therefore not short, and it is the size itself that gets refused.
    badSkin.skin = ByteWriter().str("VSP").u32(65).u32(1).u32(1).raw(Bytes(260, 0));
    OldPlayer fast = good;
    fast.floating = true;
    // A signed 64-bit 32.32 number reaches only to about 2^31, or 2.1e9, so 1e30 cannot be stored.
    // The x component stays 0, which is not NaN, so the file still counts as floating-point.
    fast.legacyVelocity = {0, 1e30f, 0};
    OldPlayer lost = good;
    lost.floating = true;
    // A finite velocity selects the floating-point form and passes its own range check, which
    // leaves the infinite position as the one thing to complain about.
    lost.legacyVelocity = {0, 0, 0};
    lost.floatPosition = {0, std::numeric_limits<double>::infinity(), 0};
    Bytes cut = playerFile(good);
    // 30 bytes are enough for the position but end inside the legacy velocity, the field that
    // decides between the two forms. Without it the step cannot choose a form and must fail.
    cut.resize(30);
    const struct {
        Bytes file;
        std::string failure;
    } cases[] = {
        {playerFile(badSkin), "The entry 'players/carl.dat' is damaged: the skin does not decode."},
        {cut, "The entry 'players/carl.dat' is damaged: the legacy velocity does not decode."},
        {playerFile(fast), "The entry 'players/carl.dat' is damaged: its velocity is no 32.32 number."},
        {playerFile(lost), "The entry 'players/carl.dat' is damaged: its position is no 32.32 number."},
    };
    for (const auto& c : cases) {
        MigrationRun run({{"players/carl.dat", c.file}}, {"main:air"});
        EXPECT_FALSE(MigrationSteps::convertPlayerFiles(run.migrator));
        EXPECT_EQ(run.failure(), c.failure);
        // The failure text must also reach the log, exactly once.
        EXPECT_EQ(run.log(c.failure).size(), 1u);
    }
}

// ---- Chunk files (0.0.23) ----

TEST_F(MigrationStepsTest, ChunkFilesBecomeBlocksFiles) {
    OldChunk paletted = patternedChunk(1);
    OldChunk raw;
    // Two block values alternate over all 4096 cells of a 16x16x16 chunk: indexes 0, 3, 6 and so
    // on get 77, the others 2.
    for (uint32_t i = 0; i < 4096; ++i) raw.cells.set(i, i % 3 == 0 ? 77 : 2);
    // Only the last cell has a meta, so a copy loop that stops one short would be caught.
    raw.metas[4095] = 9;
    // Ends after its metas: an older file without monitors.
    Bytes rawFile = raw.file();
    rawFile.resize(rawFile.size() - 4);

    // The first two names are converted: the level folder becomes lvl0 whatever it was, and 'y+16'
    // is rewritten as 'y16'. The other three differ from the expected pattern in depth, ending or
    // top folder and must be left alone.
    Entries entries = {{"wgrid/lvl3/x16/y0/z-32/grid.dat", paletted.file()},
                       {"wgrid/lvl0/x0/y+16/z0/grid.dat", rawFile},
                       {"wgrid/grid.dat", {1}},
                       {"wgrid/lvl0/x0/y0/z0/grid.dat.old", {2}},
                       {"other/lvl0/x0/y0/z0/grid.dat", {3}}};
    // The block table has two names although the raw chunk uses the values 2 and 77. The step must
    // still succeed, so it cannot depend on looking cell values up in the table.
    MigrationRun run(entries, {"main:air", "main:stone"});
    ASSERT_TRUE(MigrationSteps::convertChunkFiles(run.migrator)) << run.failure();

    expectBlocksFile(run.entry("wgrid/lvl0/x16/y0/z-32/blocks.dat"), paletted);
    expectBlocksFile(run.entry("wgrid/lvl0/x0/y16/z0/blocks.dat"), raw);
    // An old file is removed by staging its name with no bytes. Checking isStaged as well tells
    // such a removal apart from an entry the step never touched.
    EXPECT_TRUE(run.isStaged("wgrid/lvl3/x16/y0/z-32/grid.dat"));
    EXPECT_TRUE(run.entry("wgrid/lvl3/x16/y0/z-32/grid.dat").empty());
    EXPECT_TRUE(run.entry("wgrid/lvl0/x0/y+16/z0/grid.dat").empty());
    for (const char* untouched : {"wgrid/grid.dat", "wgrid/lvl0/x0/y0/z0/grid.dat.old", "other/lvl0/x0/y0/z0/grid.dat"})
        EXPECT_FALSE(run.isStaged(untouched)) << untouched;

    // The new sizes are read from the result because the log lines quote them; the test does not
    // fix how large a converted chunk is.
    size_t newSize = run.entry("wgrid/lvl0/x16/y0/z-32/blocks.dat").size();
    size_t rawSize = run.entry("wgrid/lvl0/x0/y16/z0/blocks.dat").size();
    std::vector<std::string> converted = run.log("Converted '");
    std::sort(converted.begin(), converted.end());
    EXPECT_EQ(converted,
              (std::vector<std::string>{formatString("Converted 'wgrid/lvl0/x0/y+16/z0/grid.dat' ($+ bytes) -> "
                                                     "'wgrid/lvl0/x0/y16/z0/blocks.dat' ($+ bytes)",
                                                     rawFile.size(), rawSize),
                                        formatString("Converted 'wgrid/lvl3/x16/y0/z-32/grid.dat' ($+ bytes) -> "
                                                     "'wgrid/lvl0/x16/y0/z-32/blocks.dat' ($+ bytes)",
                                                     paletted.file().size(), newSize)}));
    // Both totals add up the two converted files, old sizes on the left and new sizes on the
    // right. The three untouched entries do not count.
    EXPECT_EQ(run.log("Chunk conversion total"),
              (std::vector<std::string>{formatString("Chunk conversion total: $+ bytes -> $+ bytes",
                                                     rawFile.size() + paletted.file().size(), newSize + rawSize)}));

    // A world without chunk files is no failure, and the total is still logged, with zeros.
    MigrationRun empty({}, {"main:air"});
    ASSERT_TRUE(MigrationSteps::convertChunkFiles(empty.migrator));
    EXPECT_EQ(empty.log("Chunk conversion total"),
              (std::vector<std::string>{"Chunk conversion total: 0 bytes -> 0 bytes"}));
}

// The level folder is dropped from the new name, so files under lvl0 and lvl2 with equal
// coordinates end up at one target. Equal blocks may collapse into one file, while different ones
// must stop the upgrade, as keeping either would lose the other.
TEST_F(MigrationStepsTest, TwoChunkFilesForOneChunkAreNeverMergedSilently) {
    OldChunk a = patternedChunk(1), b = patternedChunk(2);
    {
        // The same blocks twice: one chunk, nothing lost, both old files go.
        MigrationRun run({{"wgrid/lvl0/x0/y0/z0/grid.dat", a.file()}, {"wgrid/lvl2/x0/y0/z0/grid.dat", a.file()}},
                         {"main:air"});
        ASSERT_TRUE(MigrationSteps::convertChunkFiles(run.migrator)) << run.failure();
        expectBlocksFile(run.entry("wgrid/lvl0/x0/y0/z0/blocks.dat"), a);
        EXPECT_TRUE(run.entry("wgrid/lvl0/x0/y0/z0/grid.dat").empty());
        EXPECT_TRUE(run.entry("wgrid/lvl2/x0/y0/z0/grid.dat").empty());
    }
    {
        MigrationRun run({{"wgrid/lvl0/x0/y0/z0/grid.dat", a.file()}, {"wgrid/lvl2/x0/y0/z0/grid.dat", b.file()}},
                         {"main:air"});
        EXPECT_FALSE(MigrationSteps::convertChunkFiles(run.migrator));
        // The message is searched piece by piece, which leaves open the order in which it names
        // the two old files.
        std::string failure = run.failure();
        EXPECT_NE(failure.find("both become 'wgrid/lvl0/x0/y0/z0/blocks.dat' but hold different blocks"),
                  std::string::npos)
            << failure;
        EXPECT_NE(failure.find("'wgrid/lvl0/x0/y0/z0/grid.dat'"), std::string::npos);
        EXPECT_NE(failure.find("'wgrid/lvl2/x0/y0/z0/grid.dat'"), std::string::npos);
    }
    {
        // A chunk already stored under the new name is not replaced either.
        MigrationRun run({{"wgrid/lvl0/x0/y0/z0/grid.dat", a.file()}, {"wgrid/lvl0/x0/y0/z0/blocks.dat", {1, 2}}},
                         {"main:air"});
        EXPECT_FALSE(MigrationSteps::convertChunkFiles(run.migrator));
        EXPECT_EQ(run.failure(), "The chunk file 'wgrid/lvl0/x0/y0/z0/grid.dat' would replace the different chunk "
                                 "stored as 'wgrid/lvl0/x0/y0/z0/blocks.dat'.");
    }
}

// Covers two kinds of damage, in the bytes and in the name. In both, the step must fail before it
// has replaced the old entry.
TEST_F(MigrationStepsTest, ADamagedChunkFileFailsTheUpgradeNamingIt) {
    Bytes good = patternedChunk(1).file();
    // The second case has a palette of one entry, so 0 is the only valid index, yet cell 0 holds
    // 1. The bad names have, in turn, a letter for a number, an 8 that is no multiple of the chunk
    // size 16, no number at all, a number too large for 32 bits, and no level folder.
    const struct {
        std::string name;
        Bytes file;
        // Left empty when the name is at fault; the loop then fills in the one message those cases
        // share.
        std::string problem;
    } cases[] = {
        {"wgrid/lvl0/x0/y0/z0/grid.dat", Bytes(good.begin(), good.begin() + 100), "the cell array does not decode"},
        {"wgrid/lvl0/x0/y0/z0/grid.dat", gridFile({1}, patternedChunk(1).cells, Bytes(4096, 0), {}),
         "cell 0 names palette entry 1 of 1"},
        {"wgrid/lvl0/xa/y0/z0/grid.dat", good, ""},
        {"wgrid/lvl0/x8/y0/z0/grid.dat", good, ""},
        {"wgrid/lvl0/x0/y0/z/grid.dat", good, ""},
        {"wgrid/lvl0/x0/y0/z99999999999/grid.dat", good, ""},
        {"wgrid/x0/y0/z0/grid.dat", good, ""},
    };
    for (const auto& c : cases) {
        MigrationRun run({{c.name, c.file}}, {"main:air"});
        EXPECT_FALSE(MigrationSteps::convertChunkFiles(run.migrator)) << c.name;
        std::string problem = c.problem.empty()
                                  ? "its name is not wgrid/<level>/x<n>/y<n>/z<n>/grid.dat with chunk coordinates"
                                  : c.problem;
        EXPECT_EQ(run.failure(), formatString("The entry '$+' is damaged: $+.", c.name, problem));
        EXPECT_EQ(run.entry(c.name), c.file) << "the old file stays";
    }
}

// ---- Machines (0.0.26 to 0.0.31) ----

TEST_F(MigrationStepsTest, CratesMoveTheirItemsIntoTheItemStorageComponent) {
    Stacks items = numberedStacks(60, 9);
    // The first crate has a number after its items and already carries an item storage section,
    // whose single byte 9 must be replaced. The second ends right after its list. The chest starts
    // with an item list too, but this step must not touch it.
    Entries entries = machineEntries(machineBlocks, {{"main:crate",
                                                      {1, 2, 3},
                                                      ByteWriter().list(items).u32(7),
                                                      {{"main:itemStorageComponent", {9}}, {"main:other", {4}}}},
                                                     {"main:crate", {-20, 2, 3}, ByteWriter().list(items)},
                                                     {"main:chest", {5, 5, 5}, ByteWriter().list(numberedStacks(5))}});
    MigrationRun run(entries, machineBlocks);
    ASSERT_TRUE(MigrationSteps::convertCrates(run.migrator)) << run.failure();

    // sectionsOf splits a machine entry by component name, and the empty name holds the machine's
    // own state. Once the items have moved, only the four bytes of the 7 remain there.
    auto first = sectionsOf(run.entry(machineEntry({1, 2, 3})));
    EXPECT_EQ(first.at(""), ByteWriter().u32(7).get());
    EXPECT_EQ(first.at("main:itemStorageComponent"), container({{"items", items}}));
    // Components the step does not deal with keep their bytes.
    EXPECT_EQ(first.at("main:other"), Bytes{4});
    expectContainer(first.at("main:itemStorageComponent"), {{"items", numberedItemStacks(0, 60, 9)}});
    // With nothing after the list the slot number defaults to 0 and is written out, so the own
    // state has four bytes in either case.
    EXPECT_EQ(sectionsOf(run.entry(machineEntry({-20, 2, 3}))).at(""), ByteWriter().u32(0).get());
    EXPECT_FALSE(run.isStaged(machineEntry({5, 5, 5})));
    // These lines are compared unsorted, so the order in which the two crates are handled is part
    // of the expectation.
    EXPECT_EQ(run.log("Migrated the crate"),
              (std::vector<std::string>{"Migrated the crate, with nextExtractionSlot=7",
                                        "Migrated the crate, with nextExtractionSlot=0"}));
}

TEST_F(MigrationStepsTest, ReactorsAndRigsMoveTheirItems) {
    Stacks chamber = numberedStacks(36), storage = numberedStacks(30, 4);
    // The keys are deliberately not in alphabetical order. The map must come through byte for
    // byte, so reading it into a sorted container and writing it back would fail here.
    Bytes map = ByteWriter().u32(2).str("b").i32(-2).str("a").i32(1);
    Bytes filter = ByteWriter().u8(1).list({stack("main:ironIngot", 5)});
    // The first rig has its full state, while the second ends after its items and has to be filled
    // up with defaults. The reactor's 36 stacks are its 6x6 chamber.
    Entries entries = machineEntries(
        machineBlocks,
        {{"main:chemicalReactor", {0, 0, 0}, ByteWriter().list(chamber).u8(1).i32(450).i32(1000).raw(map)},
         {"main:miningRig",
          {16, 0, 0},
          ByteWriter()
              .list(storage)
              .i32(1)
              .i32(-2)
              .i32(3)
              .list({stack("main:stick", 1), emptyStack()})
              .i32(10)
              .i32(3)
              .i32(55)
              .list({{1}, {2}, {3}})
              .raw(filter)},
         {"main:miningRig", {32, 0, 0}, ByteWriter().list(storage)}});
    MigrationRun run(entries, machineBlocks);
    ASSERT_TRUE(MigrationSteps::convertReactorsAndRigs(run.migrator)) << run.failure();

    auto reactor = sectionsOf(run.entry(machineEntry({0, 0, 0})));
    // The newer reactor layout ends with four groups of two bytes and a 32-bit number. Old files
    // have none of them, so 4 x 6 = 24 zero bytes are appended.
    Bytes conditions = ByteWriter().u8(0).u8(0).i32(0).u8(0).u8(0).i32(0).u8(0).u8(0).i32(0).u8(0).u8(0).i32(0);
    EXPECT_EQ(reactor.at(""), ByteWriter().u8(1).i32(450).i32(1000).raw(map).raw(conditions).get());
    expectContainer(reactor.at("main:itemStorageComponent"), {{"chamber", numberedItemStacks(0, 36)}});

    auto rig = sectionsOf(run.entry(machineEntry({16, 0, 0})));
    // Only the leading storage list leaves the own state. The two later lists stay in place, and
    // four zero bytes are added at the end.
    EXPECT_EQ(rig.at(""), ByteWriter()
                              .i32(1)
                              .i32(-2)
                              .i32(3)
                              .list({stack("main:stick", 1), emptyStack()})
                              .i32(10)
                              .i32(3)
                              .i32(55)
                              .list({{1}, {2}, {3}})
                              .raw(filter)
                              .u8(0)
                              .u8(0)
                              .u8(0)
                              .u8(0)
                              .get());
    expectContainer(rig.at("main:itemStorageComponent"), {{"storage", numberedItemStacks(0, 30, 4)}});
    auto shortRig = sectionsOf(run.entry(machineEntry({32, 0, 0})));
    // Defaults for a rig that stored nothing but items: three zeros, an empty list, the numbers
    // 32, 1 and 0 that the log reports, another empty list, an empty filter made of a zero byte
    // and a zero count, and the four added bytes.
    EXPECT_EQ(shortRig.at(""), ByteWriter()
                                   .i32(0)
                                   .i32(0)
                                   .i32(0)
                                   .u32(0)
                                   .i32(32)
                                   .i32(1)
                                   .i32(0)
                                   .u32(0)
                                   .u8(0)
                                   .u32(0)
                                   .u8(0)
                                   .u8(0)
                                   .u8(0)
                                   .u8(0)
                                   .get());

    EXPECT_EQ(run.log("Migrated the"),
              (std::vector<std::string>{
                  "Migrated the chemical reactor, with isSwitchedOnPriv=1, temperature=450, bufferedEnergy=1000",
                  "Migrated the mining rig with pipesLeft=10, numLasers=3, currentMiningDamage=55",
                  "Migrated the mining rig with pipesLeft=32, numLasers=1, currentMiningDamage=0"}));
}

TEST_F(MigrationStepsTest, PotsProcessorsAndBowlsMoveTheirItems) {
    // Two channels of two bytes each, which must be carried over unchanged behind the progress.
    Bytes channels = ByteWriter().u32(2).u8(1).u8(2).u8(3).u8(4);
    // Slots have a fixed meaning by position: fuel, input, output for pots; input, output,
    // recharge and four upgrades for processors; input, output for the bowl. The furnace ends
    // after its items to exercise the defaults.
    Entries entries = machineEntries(
        machineBlocks,
        {{"main:stonePot", {0, 0, 0}, ByteWriter().list(numberedStacks(3)).u32(800).u32(5).u32(6).u32(7)},
         {"main:ironPot", {1, 0, 0}, ByteWriter().list(numberedStacks(3, 2)).u32(1).u32(2).u32(3).u32(4)},
         {"main:macerator", {2, 0, 0}, ByteWriter().list(numberedStacks(7)).i32(12).raw(channels)},
         {"main:electricFurnace", {3, 0, 0}, ByteWriter().list(numberedStacks(7, 3))},
         {"main:grindingBowl", {4, 0, 0}, ByteWriter().list(numberedStacks(2)).u32(9)}});
    MigrationRun run(entries, machineBlocks);
    ASSERT_TRUE(MigrationSteps::convertPotsAndProcessors(run.migrator)) << run.failure();

    auto pot = sectionsOf(run.entry(machineEntry({0, 0, 0})));
    EXPECT_EQ(pot.at(""), ByteWriter().u32(800).u32(5).u32(6).u32(7).get());
    // Three neighbouring stacks differ by their number, so two swapped stores would show up.
    std::vector<ItemStack> three = numberedItemStacks(0, 3);
    expectContainer(pot.at("main:itemStorageComponent"),
                    {{"fuel", {three[0]}}, {"input", {three[1]}}, {"output", {three[2]}}});
    EXPECT_EQ(sectionsOf(run.entry(machineEntry({1, 0, 0}))).at(""), ByteWriter().u32(1).u32(2).u32(3).u32(4).get());

    auto macerator = sectionsOf(run.entry(machineEntry({2, 0, 0})));
    EXPECT_EQ(macerator.at(""), ByteWriter().i32(12).raw(channels).get());
    std::vector<ItemStack> seven = numberedItemStacks(0, 7);
    expectContainer(macerator.at("main:itemStorageComponent"),
                    {{"input", {seven[0]}},
                     {"output", {seven[1]}},
                     {"recharge", {seven[2]}},
                     {"upgrades", {seven[3], seven[4], seven[5], seven[6]}}});
    // A processor without further state gets progress 0 and an empty channel list, eight bytes in
    // all.
    EXPECT_EQ(sectionsOf(run.entry(machineEntry({3, 0, 0}))).at(""), ByteWriter().i32(0).u32(0).get());

    auto bowl = sectionsOf(run.entry(machineEntry({4, 0, 0})));
    EXPECT_EQ(bowl.at(""), ByteWriter().u32(9).get());
    // The bowl's list is numbered from 0 as well, so the first two of the seven stacks serve as
    // its expected items.
    expectContainer(bowl.at("main:itemStorageComponent"), {{"input", {seven[0]}}, {"output", {seven[1]}}});
    EXPECT_EQ(run.log("Migrated the"),
              (std::vector<std::string>{"Migrated the pot with temperature=800, progress=5, fuelCurrent=6, fuelBatch=7",
                                        "Migrated the pot with temperature=1, progress=2, fuelCurrent=3, fuelBatch=4",
                                        "Migrated the item processor with progress=12",
                                        "Migrated the item processor with progress=0",
                                        "Migrated the grinding bowl with progress=9"}));
}

TEST_F(MigrationStepsTest, SupplyAndDrainMachinesKeepTheRestOfTheirState) {
    Bytes twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The slot count alone does not settle the store names: accumulator and steam generator both
    // have three slots but end in recharge and drain respectively, and the refinery's second slot
    // is recharge where the barrel's is drain. The quartz clock keeps its list behind four 64-bit
    // numbers instead of at the front.
    std::vector<PlacedMachine> machines = {
        {"main:woodenBarrel", {0, 0, 0}, ByteWriter().list(numberedStacks(2)).raw({5, 5, 5})},
        {"main:accumulator", {1, 0, 0}, ByteWriter().list(numberedStacks(3)).raw(twelve)},
        {"main:combustinGenerator", {2, 0, 0}, ByteWriter().list(numberedStacks(2))},
        {"main:steamGenerator", {3, 0, 0}, ByteWriter().list(numberedStacks(3)).raw({8})},
        {"main:uraniumRefinery", {4, 0, 0}, ByteWriter().list(numberedStacks(2))},
        {"main:nuclearReactor", {5, 0, 0}, ByteWriter().list(numberedStacks(65, 5)).raw({1, 1})},
        {"main:engineeringTable", {6, 0, 0}, ByteWriter().list(numberedStacks(37)).raw({6})},
        {"main:quartzClock",
         {7, 0, 0},
         ByteWriter().u64(1).u64(2).u64(3).u64(4).list({stack("main:battery", 1, {1, 0, 0, 0, 0})})},
    };
    MigrationRun run(machineEntries(machineBlocks, machines), machineBlocks);
    ASSERT_TRUE(MigrationSteps::convertSupplyAndDrainMachines(run.migrator)) << run.failure();

    // The reactor's stacks were built with the extra argument 5 and need their own expected list;
    // the other numbered machines share the plain one.
    std::vector<ItemStack> s = numberedItemStacks(0, 65, 5);
    std::vector<ItemStack> plain = numberedItemStacks(0, 37);
    const struct {
        glm::ivec3 at;
        // Whatever follows the item list, which must remain as the machine's own state without
        // change.
        Bytes own;
        std::vector<std::pair<std::string, std::vector<ItemStack>>> stores;
    } expected[] = {
        {{0, 0, 0}, {5, 5, 5}, {{"supply", {plain[0]}}, {"drain", {plain[1]}}}},
        {{1, 0, 0}, twelve, {{"supply", {plain[0]}}, {"drain", {plain[1]}}, {"recharge", {plain[2]}}}},
        {{2, 0, 0}, {}, {{"supply", {plain[0]}}, {"drain", {plain[1]}}}},
        {{3, 0, 0}, {8}, {{"fuel", {plain[0]}}, {"water", {plain[1]}}, {"drain", {plain[2]}}}},
        {{4, 0, 0}, {}, {{"supply", {plain[0]}}, {"recharge", {plain[1]}}}},
        {{5, 0, 0}, {1, 1}, {{"chamber", std::vector<ItemStack>(s.begin(), s.begin() + 64)}, {"drain", {s[64]}}}},
        {{6, 0, 0},
         {6},
         {{"input", std::vector<ItemStack>(plain.begin(), plain.begin() + 18)},
          {"output", std::vector<ItemStack>(plain.begin() + 18, plain.begin() + 36)},
          {"recharge", {plain[36]}}}},
    };
    for (const auto& e : expected) {
        // The machines differ only in x, so x is enough to name the one that failed.
        SCOPED_TRACE(e.at.x);
        auto sections = sectionsOf(run.entry(machineEntry(e.at)));
        EXPECT_EQ(sections.at(""), e.own);
        expectContainer(sections.at("main:itemStorageComponent"), e.stores);
    }
    // The clock is checked apart from the table because its battery carries extra data, and
    // comparing raw container bytes proves those bytes survive the move.
    auto clock = sectionsOf(run.entry(machineEntry({7, 0, 0})));
    EXPECT_EQ(clock.at(""), ByteWriter().u64(1).u64(2).u64(3).u64(4).get());
    EXPECT_EQ(clock.at("main:itemStorageComponent"),
              container({{"recharge", {stack("main:battery", 1, {1, 0, 0, 0, 0})}}}));
    // Only the barrel, the accumulator and the combustion machine are logged with this text, with
    // 3, 12 and 0 bytes left after their lists. The machines with their own slot layout do not add
    // such a line.
    EXPECT_EQ(run.log("Migrated a supply/drain machine"),
              (std::vector<std::string>{
                  "Migrated a supply/drain machine to the new ItemStorageComponent-based format with 3 extra bytes",
                  "Migrated a supply/drain machine to the new ItemStorageComponent-based format with 12 extra bytes",
                  "Migrated a supply/drain machine to the new ItemStorageComponent-based format with 0 extra bytes"}));
}

// Each machine step meets one machine it cannot convert: the step fails,
// logs why, and writes nothing back for that machine.
TEST_F(MigrationStepsTest, AMachineWithTheWrongItemsOrDamagedStateFailsItsStep) {
    using Step = bool (*)(WorldMigrator&);
    // A wrong slot count and undecodable bytes are reported differently. A crate with no state at
    // all counts as having the wrong slots. A crate with 60 stacks and one more byte is damaged,
    // since that byte begins a four-byte number, whereas no bytes there would mean 0. The lead
    // barrel announces two stacks but its data stops early.
    const struct {
        Step step;
        std::string kind;
        Bytes own;
        std::string error;  // logged; the upgrade's error is then its plain one
        std::string damage; // or the damage that names the entry
    } cases[] = {
        {MigrationSteps::convertCrates, "main:crate", ByteWriter().list(numberedStacks(59)),
         "This crate does not have 60 slots like it should!", ""},
        {MigrationSteps::convertCrates, "main:crate", {}, "This crate does not have 60 slots like it should!", ""},
        {MigrationSteps::convertCrates, "main:crate", ByteWriter().list(numberedStacks(60)).u8(1), "",
         "the nextExtractionSlot does not decode"},
        {MigrationSteps::convertReactorsAndRigs, "main:chemicalReactor", ByteWriter().list(numberedStacks(35)),
         "This chemical reactor does not have a 6x6 chamber as it should!", ""},
        {MigrationSteps::convertReactorsAndRigs, "main:miningRig", ByteWriter().list(numberedStacks(31)),
         "This mining rig does not have a 30 item stacks as it should!", ""},
        {MigrationSteps::convertPotsAndProcessors, "main:stonePot",
         ByteWriter().list(numberedStacks(2)).u32(1).u32(2).u32(3).u32(4),
         "This pot does not have 3 slots as it should!", ""},
        {MigrationSteps::convertPotsAndProcessors, "main:ironPot", ByteWriter().list(numberedStacks(3)).u32(1), "",
         "it ends before the progress"},
        {MigrationSteps::convertPotsAndProcessors, "main:macerator", ByteWriter().list(numberedStacks(6)),
         "This item processor does not have 7 slots as it should!", ""},
        {MigrationSteps::convertPotsAndProcessors, "main:grindingBowl", ByteWriter().list(numberedStacks(3)).u32(1),
         "This grinding bowl does not have 2 slots as it should!", ""},
        {MigrationSteps::convertSupplyAndDrainMachines, "main:steelBarrel", ByteWriter().list(numberedStacks(4)),
         "This machine does not have exactly 2 or 3 slots as it should!", ""},
        {MigrationSteps::convertSupplyAndDrainMachines, "main:nuclearReactor", ByteWriter().list(numberedStacks(64)),
         "Expected 65 total slots based on the store specifications, but found 64! The migration cannot be applied.",
         ""},
        {MigrationSteps::convertSupplyAndDrainMachines, "main:engineeringTable", ByteWriter().list(numberedStacks(36)),
         "This machine does not have exactly 37 slots as it should!", ""},
        {MigrationSteps::convertSupplyAndDrainMachines, "main:quartzClock", ByteWriter().u64(1).u64(2),
         "This quartz clock does not have exactly 1 slot as it should!", ""},
        {MigrationSteps::convertSupplyAndDrainMachines, "main:leadBarrel", ByteWriter().u32(2).u8(0).u8('m'), "",
         "the item list does not decode"},
    };
    glm::ivec3 at{1, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.error + c.damage);
        Entries entries = machineEntries(machineBlocks, {{c.kind, at, c.own}});
        MigrationRun run(entries, machineBlocks);
        EXPECT_FALSE(c.step(run.migrator));
        // For a wrong slot count run.failure() stays empty and the reason appears only in the log,
        // so both are checked; for damage the failure itself names the entry and the part.
        if (c.damage.empty()) {
            EXPECT_EQ(run.failure(), "");
            EXPECT_EQ(run.log(c.error).size(), 1u);
        } else {
            EXPECT_EQ(run.failure(),
                      formatString("The entry '$+' is damaged: its own state: $+.", machineEntry(at), c.damage));
        }
        EXPECT_EQ(run.entry(machineEntry(at)), entries.at(machineEntry(at)));
    }
}

// Starts from the layout the earlier steps leave behind, with items already in their component.
// The macerator gains a multi-block section and its chunk gains anchor data, while the crate loses
// its own number and keeps its items.
TEST_F(MigrationStepsTest, AnchorsAreAddedThenCratesLoseTheirOwnState) {
    glm::ivec3 macerator{8, 8, 8}, crate{1, 1, 1};
    std::vector<PlacedMachine> machines = {
        {"main:crate",
         crate,
         ByteWriter().u32(7),
         {{"main:itemStorageComponent", container({{"items", numberedStacks(60)}})}}},
        {"main:macerator", macerator, ByteWriter().i32(0).u32(0), {{"main:itemStorageComponent", {1, 2}}}},
    };
    Entries entries = machineEntries(machineBlocks, machines);
    // A cell packs the block's index in the table above a low byte that holds the facing. 8 << 8 |
    // 2 is 2050, block 8 with facing 2, and 2 << 8 is 512, block 2 with a zero low byte. The
    // indexes must agree with the order of machineBlocks.
    entries[blocksEntry({0, 0, 0})] = chunkWith(1 << 8, {{macerator, 8 << 8 | 2}, {crate, 2 << 8}});
    MigrationRun run(entries, machineBlocks);
    ASSERT_TRUE(MigrationSteps::addAnchorsAndTrimCrates(run.migrator)) << run.failure();

    auto crateState = sectionsOf(run.entry(machineEntry(crate)));
    EXPECT_EQ(crateState.at(""), Bytes{});
    EXPECT_EQ(crateState.at("main:itemStorageComponent"), container({{"items", numberedStacks(60)}}));
    auto maceratorState = sectionsOf(run.entry(machineEntry(macerator)));
    EXPECT_EQ(maceratorState.at(""), ByteWriter().i32(0).u32(0).get());
    // Two four-byte numbers followed by 25 records of 12 bytes, 308 bytes in total.
    EXPECT_EQ(maceratorState.at("main:multiBlock").size(), 4u + 4 + 25 * 12);
    // Facing 2: into -y, right -x.
    DenseArray palette, cells;
    Bytes chunk = run.entry(blocksEntry({0, 0, 0}));
    // deserialize returns how many bytes the palette and cells took up, and what follows them is
    // the part this test cares about. A result of 0 has to stop the test, or the whole chunk would
    // be taken for the tail.
    size_t used = deserialize(chunk.data(), chunk.size(), palette, cells);
    ASSERT_NE(used, 0u);
    Bytes tail(chunk.begin() + static_cast<std::ptrdiff_t>(used), chunk.end());
    ASSERT_EQ(tail.size(), 4u + 4 + 25 * 14);
    // The second number is the record count, 25 in little-endian order. It matches the 25 records
    // in the machine's section, so chunk and machine agree on the number of anchors.
    EXPECT_EQ(Bytes(tail.begin() + 4, tail.begin() + 8), (Bytes{25, 0, 0, 0}));
    EXPECT_EQ(run.log("Migrating main:crate at (1, 1, 1): Remove unused state from crates").size(), 1u);
    EXPECT_EQ(run.log("Migrating main:macerator at (8, 8, 8): Adding anchors to multi-block machines").size(), 1u);
}

TEST_F(MigrationStepsTest, OreNamesChangeInTheBlockTableOnly) {
    // Index 4 already bears a new name, so after the rename indexes 1 and 4 hold the same one.
    // That is accepted: entries are neither merged nor moved, since a block's ID is its position
    // in this table. Names must match as a whole, or index 4 would gain a second X.
    MigrationRun run({}, {"main:air", "main:goldOre", "main:stone", "main:leadOre", "main:goldOreX"});
    ASSERT_TRUE(MigrationSteps::renameOres(run.migrator));
    EXPECT_EQ(Access::blockTable(run.migrator),
              (std::vector<std::string>{"main:air", "main:goldOreX", "main:stone", "main:leadOreX", "main:goldOreX"}));
    EXPECT_EQ(run.log("Remapping block ID"),
              (std::vector<std::string>{"Remapping block ID 1: 'main:goldOre' -> 'main:goldOreX'",
                                        "Remapping block ID 3: 'main:leadOre' -> 'main:leadOreX'"}));

    // With nothing to rename the step still succeeds, leaves the table alone and logs nothing.
    MigrationRun none({}, {"main:air", "main:stone", "main:goldOreX"});
    ASSERT_TRUE(MigrationSteps::renameOres(none.migrator));
    EXPECT_EQ(Access::blockTable(none.migrator), (std::vector<std::string>{"main:air", "main:stone", "main:goldOreX"}));
    EXPECT_TRUE(none.log("Remapping").empty());

    // Gold and lead are proven by the renames above, so with silver and silicon the four entries
    // are accounted for.
    EXPECT_EQ(MigrationSteps::renameMap().size(), 4u);
    EXPECT_EQ(MigrationSteps::renameMap().at("main:silverOre"), "main:silverOreX");
    EXPECT_EQ(MigrationSteps::renameMap().at("main:siliconOre"), "main:siliconOreX");
}

} // namespace migration_steps_test
