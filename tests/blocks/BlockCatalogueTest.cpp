/*
 * Checks the registered block catalogue against tables written out by hand, and checks that a
 * world built from it survives saving and reopening. One fixture copies the registry into a list
 * of names and a map from name to index, which the tests of order and variants read, while the
 * others ask the blocks themselves. The second fixture adds asynchronous work and world types,
 * loads the chunks of a flat world, pours water and steps the world until the flow ends. Cells,
 * time and pending signals are noted before the world closes and compared with those of the
 * reopened one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/Slab.h"
#include "blocks/kinds/Stairs.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "items/Dye.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"
#include "support/WorldClosing.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using Position = Block::Position;

// SetUp() registers nothing itself: the registry is filled while the catalogue member is
// constructed, before SetUp() runs. A test that registers more blocks would have to refresh order
// and indexOf, which are copies.
class BlockCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        // The index is taken after the push, so it is the place of the name just added. For a
        // repeated name, emplace() would keep the first index while order grew anyway, which is
        // why the first test compares order with a set.
        blockRegistry.forEachBlock([&](Block& block) {
            order.push_back(block.getName());
            indexOf.emplace(block.getName(), order.size() - 1);
        });
    }
    // The names registered right after the name.
    std::vector<std::string> following(const std::string& name, size_t count) {
        // An unknown name makes at() throw, which fails the test rather than giving an empty list.
        // Both ends are clamped to the list: for the last of 511 names, at is 510, both ends
        // become 511 and the result is empty.
        size_t at = indexOf.at(name);
        return std::vector<std::string>(order.begin() + long(std::min(at + 1, order.size())),
                                        order.begin() + long(std::min(at + 1 + count, order.size())));
    }

    // Members are destroyed from the bottom up, so the catalogue goes while the directory object,
    // which gave the log its path, still exists.
    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::vector<std::string> order;
    std::map<std::string, size_t> indexOf;
};

TEST_F(BlockCatalogueTest, RegistersEveryNameOnceInItsOrder) {
    EXPECT_EQ(blockRegistry.getTotalBlocks() - 2, 509u);  // the fixture adds two blocks of its own
    // An assertion rather than an expectation, because the fixed indices below, up to 508, would
    // read past the end of a shorter list.
    ASSERT_EQ(order.size(), 511u);
    // The set drops repeated names, so the sizes agree only if no name was registered twice.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
    // Air takes index 0 and the 13 blue names take 1 to 13, so the fifteenth entry, index 14, must
    // already be the first name of the next colour.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 15),
              (std::vector<std::string>{"main:air", "main:blueBricks", "main:blueBricksSlab", "main:blueBricksStairs",
                                        "main:blueGlass", "main:blueGlassSlab", "main:blueGlassStairs",
                                        "main:bluePlanks", "main:bluePlanksSlab", "main:bluePlanksStairs",
                                        "main:blueWoodenPole", "main:blueClay", "main:blueClaySlab",
                                        "main:blueClayStairs", "main:redBricks"}));
    // With 509 names of the catalogue's own, index 508 is its last; the fixture's two blocks
    // follow at 509 and 510.
    EXPECT_EQ(order[508], "main:compostBin");
    EXPECT_EQ(&blockRegistry.getAirBlock(), &blockRegistry.getBlockByName("main:air"));
    // 26 colours of 13 names each, then the plain blocks begin.
    EXPECT_EQ(order[1 + 25 * 13], "main:whiteBricks");
    // Air plus 26 colours of 13 names fill the indices 0 to 338, which makes 339 the first plain
    // block.
    EXPECT_EQ(order[1 + 26 * 13], "main:sand");

    // Landmarks of the plain blocks, in registration order.
    const std::vector<std::string> landmarks = {
        "main:sand",         "main:clay",          "main:stone",          "main:ringwoodite",
        "main:stoneEmerald", "main:stoneCopperOre", "main:siliconOreX",   "main:planks",
        "main:woodenPole",   "main:bricks",        "main:stoneEmeraldBricks", "main:lapis",
        "main:pebble",       "main:glass",         "main:temperedGlass",  "main:dirt",
        "main:tinCasing",    "main:grass",         "main:oakLog",         "main:appleLog",
        "main:oakSapling",   "main:mapleSapling",  "main:appleFruit",     "main:accumulator",
        "main:constructTable", "main:crate",       "main:waterBlock",     "main:oilBlock",
        "main:leadBarrel",   "main:dataCable",     "main:pump",           "main:torch",
        "main:combustionGenerator", "main:macerator", "main:electricFurnace", "main:electricLamp",
        "main:tallGrass",    "main:oysterMushroom", "main:mycenaMushroom", "main:wheatSeeds",
        "main:farmland",     "main:tulip",         "main:lapisCrystal",   "main:emeraldCrystal",
        "main:indicatorLights", "main:conveyorBelt", "main:chain",        "main:oakDoor",
        "main:logicBox",     "main:compostBin",
    };
    // Comparing neighbours is enough to prove the whole order, and names between two landmarks may
    // change without breaking the test. A landmark that isn't registered throws from at().
    for (size_t k = 1; k < landmarks.size(); ++k)
        EXPECT_LT(indexOf.at(landmarks[k - 1]), indexOf.at(landmarks[k])) << landmarks[k];
}

// Flags 1, 2 and 3 give the slab, the stairs or both, right after the base;
// the families add a pillar and an engraved form.
TEST_F(BlockCatalogueTest, VariantsFollowTheirBase) {
    // A row ends with the name that must come after the variants, so an extra variant is noticed
    // as well as a missing one. Wooden poles and grass list just that next name, which says they
    // have no variants.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"main:clay", {"main:claySlab", "main:clayStairs", "main:stone"}},
        {"main:planks", {"main:planksSlab", "main:planksStairs", "main:woodenPole"}},
        {"main:woodenPole", {"main:bricks"}},
        {"main:darkGreenPlanks", {"main:darkGreenPlanksSlab", "main:darkGreenPlanksStairs", "main:darkGreenWoodenPole"}},
        {"main:darkGreenWoodenPole", {"main:darkGreenClay"}},
        {"main:dirt", {"main:dirtSlab", "main:dirtStairs", "main:tinCasing"}},
        {"main:stone", {"main:stoneSlab", "main:stoneStairs", "main:stonePillar", "main:stoneEngraved",
                        "main:stoneBasalt"}},
        {"main:stoneEmerald", {"main:stoneEmeraldSlab", "main:stoneEmeraldStairs", "main:stoneEmeraldPillar",
                               "main:stoneEmeraldEngraved", "main:stoneCopperOre"}},
        {"main:temperedGlass", {"main:temperedGlassSlab", "main:temperedGlassStairs", "main:dirt"}},
        {"main:grass", {"main:oakLog"}},
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(following(name, next.size()), next) << name;
    // A slab or stairs block holds a reference to its base, and its name must be the base's name
    // with the suffix. Counting them besides catches a variant that was dropped together with its
    // row in a table.
    int slabs = 0, stairs = 0;
    blockRegistry.forEachBlock([&](Block& block) {
        if (auto* slab = dynamic_cast<Slab*>(&block)) {
            ++slabs;
            EXPECT_EQ(slab->getName(), slab->getBase().getName() + "Slab");
        }
        if (auto* stair = dynamic_cast<Stairs*>(&block)) {
            ++stairs;
            EXPECT_EQ(stair->getName(), stair->getBase().getName() + "Stairs");
        }
    });
    // Four of the 13 names of a colour are bases with a slab and stairs: bricks, glass, planks and
    // clay. That gives 104, and the plain blocks bring 7 + 14 more, 125 in total.
    EXPECT_EQ(slabs, 26 * 4 + 7 + 14);
    EXPECT_EQ(stairs, 26 * 4 + 7 + 14);
}

TEST_F(BlockCatalogueTest, NamesDisplayNamesAndHardness) {
    struct Case {
        std::string name;
        std::string displayName;
        // Compared exactly, without a tolerance. The values are whole numbers that a float holds
        // precisely.
        float hardness;
    };
    const std::vector<Case> cases = {
        {"main:redBricks", "Red Bricks", 200},
        {"main:darkGreenWoodenPole", "Dark Green Wooden Pole", 90},
        {"main:yellowGreenGlass", "Yellow-green Glass", 15},
        {"main:whiteClay", "White Clay", 30},
        {"main:redOrangePlanks", "Red-orange Wooden Planks", 90},
        {"main:stone", "Stone", 200},
        {"main:stoneLimestone", "Limestone", 100},
        {"main:ringwoodite", "Ringwoodite", 8000},
        {"main:stonePillar", "Stone Pillar", 200},
        {"main:stoneEngraved", "Engraved Stone", 200},
        {"main:stoneEmeraldPillar", "Emerald Block Pillar", 500},
        {"main:stoneGraniteEngraved", "Engraved Granite", 300},
        {"main:stoneCopperOre", "Copper Ore", 400},
        {"main:leadOreX", "Lead Ore", 400},
        {"main:uraniumOreMantle", "Uranium Ore", 400},
        {"main:diamondOreX", "Diamond Ore", 800},
        {"main:siliconOreX", "Silicon Ore", 400},
        {"main:temperedGlass", "Tempered Glass", 90},
        {"main:mirror", "Mirror", 15},
        {"main:woodenBarrel", "Wooden barrel", 15},
        {"main:cactusLog", "Cactus", 200},
        {"main:grass", "Grass", 90},
        {"main:pebble", "Pebble", 8},
        {"main:quartzCrystal", "Quartz Crystal", 500},
        {"main:constructTable", "Construction Table", 15},
        {"main:copperWire", "Copper wire", 1},
        {"main:farmland", "Farm land", 90},
        {"main:wheatSeeds", "Wheat seeds", 4},
    };
    for (const Case& c : cases) {
        // The lookup answers an unknown name with the air block, so without this check a misspelt
        // name would be reported as wrong texts instead of a missing block.
        ASSERT_TRUE(blockRegistry.isValidBlock(c.name)) << c.name;
        Block& block = blockRegistry.getBlockByName(c.name);
        EXPECT_EQ(block.getDisplayName(), c.displayName) << c.name;
        EXPECT_EQ(block.getHardness(), c.hardness) << c.name;
    }
    // The lead ore is registered as "main:leadOreX", as the table above shows. The name without
    // the X must not be found and leads to air.
    EXPECT_FALSE(blockRegistry.isValidBlock("main:leadOre"));
    EXPECT_EQ(&blockRegistry.getBlockByName("main:leadOre"), &blockRegistry.getAirBlock());
}

// The chained settings reach the blocks.
TEST_F(BlockCatalogueTest, Settings) {
    struct Case {
        std::string name;
        bool dugByHand;
        // A null pointer here, or in breaking, means that the row makes no claim about that sound.
        // Sound::NONE is an object like the others and is compared.
        Sound* placing;
        Sound* breaking;
        std::string grindsTo;
    };
    const std::vector<Case> cases = {
        {"main:sand", true, &Sound::placingDust, &Sound::breakingDust, ""},
        {"main:clay", true, &Sound::clay, &Sound::clay, ""},
        {"main:pinkClay", true, &Sound::clay, &Sound::clay, ""},
        {"main:woodenPole", true, &Sound::woodKnock, &Sound::woodBreak, ""},
        {"main:planks", false, &Sound::woodKnock, &Sound::woodBreak, "main:woodPulp"},
        {"main:diamondOreX", false, &Sound::placingStone, &Sound::rockBreak, "main:diamond"},
        {"main:coalOre", false, &Sound::placingStone, &Sound::rockBreak, "main:coal"},
        {"main:rubberLog", false, &Sound::woodKnock, &Sound::logBreak, "main:rubberTreeSap"},
        {"main:cactusLog", false, &Sound::NONE, &Sound::rockBreak, "main:greenDye"},
        {"main:tulip", true, nullptr, nullptr, "main:yellowDye"},
        {"main:pebble", true, nullptr, &Sound::NONE, ""},
        {"main:steelCasing", true, nullptr, nullptr, ""},
        {"main:burntChemicalReactor", true, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Block& block = blockRegistry.getBlockByName(c.name);
        EXPECT_EQ(block.canManuallyDig(), c.dugByHand) << c.name;
        // The addresses are compared, so the block must refer to this very sound and not to one
        // that merely sounds alike.
        if (c.placing) {
            EXPECT_EQ(&block.getPlacingSound(), c.placing) << c.name;
        }
        if (c.breaking) {
            EXPECT_EQ(&block.getBreakingSound(), c.breaking) << c.name;
        }
        std::vector<Block::Detail> details = block.getDetails();
        // The test depends on position: the grinding output has to stay the first detail, and a
        // block must return at least one.
        EXPECT_EQ(details[0].key, "grindingOutputName");
        EXPECT_EQ(details[0].value, c.grindsTo) << c.name;
    }
}

// Worlds of the survival generator find every block it places.
TEST_F(BlockCatalogueTest, HoldsEveryBlockTheSurvivalGeneratorPlaces) {
    // The generator looks blocks up by name, and an unknown name would silently become air in the
    // terrain, so the names are checked here against the registry.
    for (const std::string& name : SurvivalWorldGenerator::getBlockNames())
        EXPECT_TRUE(blockRegistry.isValidBlock(name)) << name;
}

class CatalogueWorldTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before its first test, whereas the log and the world types
    // are set up again for every test.
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
    }
    // The queues are drained first, so that queued work doesn't run on into the shutdown of the
    // world types.
    void TearDown() override {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        worldTypeRegistry.shutdown();
    }

    // Every cell of [min, max] as "name meta".
    static std::vector<std::string> cells(LocalWorld& world, Position min, Position max) {
        std::vector<std::string> out;
        for (int x = min.x; x <= int(max.x); ++x)
            for (int y = min.y; y <= int(max.y); ++y)
                for (int z = min.z; z <= int(max.z); ++z) {
                    // A null block stands for a cell without a loaded chunk. It is tested before
                    // the meta is dereferenced, and the word "unloaded" makes such a cell show up
                    // as a difference in the comparison.
                    Block* block = world.getBlockAt({x, y, z});
                    out.push_back(block ? block->getName() + " " + std::to_string(*world.getBlockMeta({x, y, z}))
                                        : "unloaded");
                }
        return out;
    }
    // Clearing the low four bits rounds down to a multiple of 16, for negative numbers too: -17
    // becomes -32. From (-32, -32, -16) to (31, 31, 15) this asks for 4 × 4 × 2 = 32 chunks. The
    // caller receives the handles and releases them before it closes the world.
    static std::vector<ChunkHandle> load(LocalWorld& world, Position min, Position max) {
        std::vector<ChunkHandle> handles;
        for (int x = int(min.x) & ~15; x <= int(max.x); x += 16)
            for (int y = int(min.y) & ~15; y <= int(max.y); y += 16)
                for (int z = int(min.z) & ~15; z <= int(max.z); z += 16) handles.push_back(world.requestChunk({x, y, z}));
        // One deadline is shared by the whole list, and the requests were all made before the
        // first wait. When the minute is over the handles are returned as they are, ready or not.
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (ChunkHandle& handle : handles) {
            std::shared_ptr<Chunk> chunk = handle;
            while (!chunk->isReady() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        }
        return handles;
    }
    // The inner call needs its namespace: without it the name would find this method again and
    // recurse. The sanity checks come last, when the world has been closed and purged.
    static void closeAndPurge(LocalWorld& world) {
        testutil::closeAndPurge(world);
        world.doShutdownSanityChecks();
    }

    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
};

// A flat world of catalogue blocks with water poured on it settles, and
// comes back from its file cell for cell.
TEST_F(CatalogueWorldTest, AFlatWorldWithWaterSettlesAndReopensEqual) {
    // The program runs inside the temporary directory, so its relative file name is the file
    // opened below. Its layers count downwards from z = -1: one of grass, three of dirt to z = -4,
    // then stone from z = -5.
    ASSERT_EQ(testutil::runProgram("kelmorvane-devtool",
                                   {"mkworld", "flat.kelmorvane", "main:flat", "main:grass*1", "main:dirt*3",
                                    "main:stone"},
                                   dir.path())
                  .exitCode,
              0);
    const std::string path = dir.file("flat.kelmorvane");
    const Position min{-32, -32, -16}, max{31, 31, 15};
    // The compared box lies well inside the loaded one, with at least 16 loaded cells beside it in
    // x and y. Its z range holds the top three ground layers and the four above them.
    const Position shown0{-16, -16, -3}, shown1{15, 15, 3};
    // These three outlive the inner block, because the first world must be destroyed before its
    // file is opened again.
    std::vector<std::string> settled;
    uint64_t time = 0;
    LocalWorld::PendingSignals pending;
    {
        LocalWorld world(path);
        ASSERT_EQ(world.getFatalError(), "");
        std::vector<ChunkHandle> handles = load(world, min, max);
        ASSERT_EQ(world.getBlockAt({0, 0, -1})->getName(), "main:grass");
        ASSERT_EQ(world.getBlockAt({0, 0, -3})->getName(), "main:dirt");
        ASSERT_EQ(world.getBlockAt({0, 0, -5})->getName(), "main:stone");
        // A walled pool on one side, a free pour on the other, a pebble in the way.
        for (int x = -6; x <= -2; ++x)
            for (int y = -2; y <= 2; ++y)
                if (x == -6 || x == -2 || y == -2 || y == 2) {
                    // The walls form a ring of 16 cells at z = 0 around a 3 × 3 floor, and the
                    // water of the next line starts two cells above the middle of that floor.
                    ASSERT_TRUE(world.setBlockAt({x, y, 0}, "main:stoneBricks", 0, true));
                }
        ASSERT_TRUE(world.setBlockAt({-4, 0, 2}, "main:waterBlock", 255, true));
        ASSERT_TRUE(world.setBlockAt({3, 1, 0}, "main:pebble", 0, true));
        ASSERT_TRUE(world.setBlockAt({2, 0, 1}, "main:waterBlock", 120, true));
        // Until no fluid cell waits for its step; the dirt under the walls
        // keeps its grass check, a day ahead, and takes it along into the file.
        auto flowing = [&] {
            for (const auto& [tick, signals] : world.getPendingSignals())
                for (const auto& signal : signals)
                    if (signal.key == 0) return true;
            return false;
        };
        int steps = 0;
        // The limit turns water that never settles into a failed test instead of an endless one.
        // The check after the loop tells the two ways out apart.
        while (flowing() && steps < 20000) {
            world.update();
            ++steps;
        }
        ASSERT_FALSE(flowing()) << steps;
        // This cell was grass and now has a wall on top of it, so it has turned to dirt while the
        // world was stepped.
        EXPECT_EQ(world.getBlockAt({-6, 0, -1})->getName(), "main:dirt");
        pending = world.getPendingSignals();
        // If nothing were pending, the comparison after reopening would hold without proving that
        // signals are saved.
        EXPECT_FALSE(pending.empty());
        // The pour has taken the pebble's cell, and the cell where the pool's water was placed has
        // run empty.
        EXPECT_EQ(world.getBlockAt({3, 1, 0})->getName(), "main:waterBlock");
        EXPECT_EQ(world.getBlockAt({-4, 0, 2})->getName(), "main:air");
        settled = cells(world, shown0, shown1);
        time = world.getWorldTime();
        handles.clear();
        closeAndPurge(world);
    }
    LocalWorld again(path);
    ASSERT_EQ(again.getFatalError(), "");
    // The reopened world is never updated, so its time and signals must be exactly the stored
    // ones; a single step could change both.
    EXPECT_EQ(again.getWorldTime(), time);
    std::vector<ChunkHandle> handles = load(again, min, max);
    EXPECT_EQ(cells(again, shown0, shown1), settled);
    EXPECT_EQ(again.getPendingSignals(), pending);
    handles.clear();
    closeAndPurge(again);
}

} // namespace
