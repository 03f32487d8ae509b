/*
 * Checks how component kinds get their indices and file names, load with a grid node, are saved
 * once changed, and are reported when damaged or unknown. The fixture registers three kinds that
 * share one template, and opens a world store in a temporary directory. Nodes from loadedNode read
 * that store; updateComponents only stages changed states in a planner, and the test writes the
 * plan to the store itself. The registry is a global shared by all tests, so SetUp fills it and
 * TearDown empties it again.
 */
#include "World/WorldComponentRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "World/Chunk.h"
#include "World/WorldGridNode.h"
#include "core/Async.h"
#include "core/Log.h"
#include "storage/AtomicDataStore.h"
#include "storage/DataUpdatePlanner.h"
#include "support/ChunkFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

namespace {

using Position = WorldGridNode::Position;

// A kind of the tests' own: its state is a list of bytes, stored after a
// version byte 1. Any other first byte is a state it cannot read.
template <int Kind>
class ByteListComponent : public WorldComponent {
public:
    // Declared here and defined per kind by the specializations below, since the name is all that
    // sets one kind apart from another.
    static const char* const compName;
    static uint64_t compIndex;

    // An empty input is a state never stored, not a damaged one, and must be ruled out before
    // data[0] is read. {1, 4} gives values {4}; {9, 1, 2} is marked damaged and leaves values
    // empty.
    ByteListComponent(const uint8_t* data, size_t size) {
        if (size == 0) return;
        if (data[0] != 1) {
            markDamaged("unknown version " + std::to_string(data[0]));
            return;
        }
        values.assign(data + 1, data + size);
    }
    // Returning true asks for the state to be staged. The exchange clears the flag in the same
    // step, so one change is staged once and the next update reports nothing.
    bool update(LocalWorld&, std::shared_ptr<WorldGridNode> node) override {
        lastNode = node.get();
        return std::exchange(changed, false);
    }
    // Appends to out, and writes the version byte even for an empty list, so the constructor can
    // read the result back.
    void serializeState(std::vector<uint8_t>& out) override {
        out.push_back(1);
        out.insert(out.end(), values.begin(), values.end());
    }
    void dump(std::shared_ptr<WorldGridNode>) override { ++dumps; }

    std::vector<uint8_t> values;
    bool changed = false;
    int dumps = 0;
    // Only compared with the node's address, to show that update ran; it owns nothing.
    WorldGridNode* lastNode = nullptr;
};

using Electric = ByteListComponent<0>;
using Fluid = ByteListComponent<1>;
using Plain = ByteListComponent<2>;
template <>
const char* const Electric::compName = "test:electric";
template <>
const char* const Fluid::compName = "test:fluid";
template <>
const char* const Plain::compName = "plain";
// Each kind gets its own copy. 99 lies outside the indices 0 to 2 that the tests expect, so they
// pass only if registration assigns the index.
template <int Kind>
uint64_t ByteListComponent<Kind>::compIndex = 99;

class WorldComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(logPath);
        ASSERT_TRUE(world.created);
        // The order matters: the tests expect the indices 0, 1 and 2 in this sequence.
        worldComponentRegistry.registerComponent<Electric>();
        worldComponentRegistry.registerComponent<Fluid>();
        worldComponentRegistry.registerComponent<Plain>();
    }
    void TearDown() override {
        // Waits for queued work before the registry is emptied, because a chunk load still running
        // could need the registered kinds.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        worldComponentRegistry.shutdown();
    }

    // A new node of the level holding the position, on a path of its own,
    // its components loaded from the world's store.
    std::shared_ptr<WorldGridNode> loadedNode(unsigned level, const Position& position) {
        // auto copies the pointer, so walking down changes only node and leaves the root in roots.
        // The root has to stay there, as a child does not keep its parent alive.
        auto node = roots.emplace_back(std::make_shared<WorldGridNode>(nullptr, Position{0, 0, 0}, 0));
        while (node->getLevel() > level) node = node->walkDown(paths, position, true);
        node->loadComponents(world.getStore());
        return node;
    }

    // Members are built in this order and destroyed in reverse: dir comes first because the log
    // and the store lie in it, and so it also goes last.
    testutil::TempDir dir;
    std::string logPath = dir.file("test.log");
    testutil::StoredWorld world{dir.file("world.kelmorvane")};
    testutil::GridWorld paths;
    std::vector<std::shared_ptr<WorldGridNode>> roots;
};

TEST_F(WorldComponentTest, FileNamesAndIndices) {
    EXPECT_EQ(Electric::compIndex, 0u);
    EXPECT_EQ(Fluid::compIndex, 1u);
    EXPECT_EQ(Plain::compIndex, 2u);
    // The name is split at its first colon, so "a:b:c" becomes comp_a.b:c.dat; a name without a
    // colon serves as both halves, as in comp_plain.plain.dat.
    const struct {
        unsigned level;
        Position base;
        std::string name, file;
    } cases[] = {
        {0, {0, 0, 0}, "main:electricWiring", "wgrid/lvl0/x0/y0/z0/comp_main.electricWiring.dat"},
        {0, {0, 0, 0}, "main:dataWiring", "wgrid/lvl0/x0/y0/z0/comp_main.dataWiring.dat"},
        {1, {-256, 0, 256}, "main:fluidWiring", "wgrid/lvl1/x-256/y0/z256/comp_main.fluidWiring.dat"},
        {0, {16, -32, 48}, "plain", "wgrid/lvl0/x16/y-32/z48/comp_plain.plain.dat"},
        {0, {16, -32, 48}, "a:b:c", "wgrid/lvl0/x16/y-32/z48/comp_a.b:c.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldComponentRegistry::getFileName(WorldGridNode::makeBaseDir(c.level, c.base), c.name), c.file);
}

// A node's components are saved under their entry names, each only when it
// changed, and read back equal by a new node at the same place.
TEST_F(WorldComponentTest, SavedUnderTheirNamesAndReadBackEqual) {
    std::shared_ptr<WorldGridNode> node = loadedNode(1, {-256, 0, 256});
    ASSERT_EQ(node->getComponents().size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(node->getComponents()[k]->getComponentIndex(), k);
    Electric* electric = node->getComponent<Electric>();
    Plain* plain = node->getComponent<Plain>();
    ASSERT_NE(electric, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(electric->values.empty());
    EXPECT_EQ(electric->getFileName(), "wgrid/lvl1/x-256/y0/z256/comp_test.electric.dat");

    electric->values = {5, 0, 255};
    electric->changed = true;
    plain->values = {7};
    plain->changed = true;
    DataUpdatePlanner planner;
    node->updateComponents(world, planner);
    // Fluid did not change, yet its update was called; only its state is missing from the plan.
    EXPECT_EQ(node->getComponent<Fluid>()->lastNode, node.get());
    DataUpdatePlanner::Plan plan = planner.unpack();
    EXPECT_EQ(*plan, (DataUpdatePlanner::Files{
                         {"wgrid/lvl1/x-256/y0/z256/comp_plain.plain.dat", {1, 7}},
                         {"wgrid/lvl1/x-256/y0/z256/comp_test.electric.dat", {1, 5, 0, 255}},
                     }));
    // Staging alone stores nothing; without this write the second node below would start empty.
    ASSERT_TRUE(world.getStore().update(*plan, 1).empty());

    // Nothing changed: nothing staged.
    node->updateComponents(world, planner);
    // The planner is reused, so this also shows that the first unpack left nothing behind in it.
    EXPECT_TRUE(planner.unpack()->empty());

    // Built under a new root with new components, so its values can only come from the store.
    std::shared_ptr<WorldGridNode> again = loadedNode(1, {-256, 0, 256});
    EXPECT_EQ(again->getComponent<Electric>()->values, (std::vector<uint8_t>{5, 0, 255}));
    EXPECT_TRUE(again->getComponent<Fluid>()->values.empty());
    EXPECT_EQ(again->getComponent<Plain>()->values, (std::vector<uint8_t>{7}));
    // Elsewhere nothing is stored.
    EXPECT_TRUE(loadedNode(0, {0, 0, 0})->getComponent<Electric>()->values.empty());

    again->dumpComponents();
    EXPECT_EQ(again->getComponent<Fluid>()->dumps, 1);

    // After shutdown no kind is left to load.
    worldComponentRegistry.shutdown();
    // Emptying the registry affects later loads only; components already loaded keep their values,
    // as the next line checks.
    EXPECT_TRUE(loadedNode(0, {0, 0, 0})->getComponents().empty());
    EXPECT_EQ(again->getComponent<Electric>()->values.size(), 3u);
}

// A state that does not read is reported and its component starts empty;
// files of kinds this build lacks are reported and kept. Neither stops the
// world: its chunks still load and become ready.
TEST_F(WorldComponentTest, DamagedAndUnknownFilesAreReportedAndTheWorldGoesOn) {
    // Only test:electric is registered, so main.electricWiring counts as unknown. The last two
    // entries are not reported: one is no component file, the other lies outside any node's
    // directory.
    ASSERT_TRUE(world.getStore()
                    .update({{"wgrid/lvl0/x0/y0/z0/comp_test.fluid.dat", {9, 1, 2}},
                             {"wgrid/lvl0/x0/y0/z0/comp_test.electric.dat", {1, 4}},
                             {"wgrid/lvl0/x0/y0/z0/comp_mod.gears.dat", {1, 2, 3}},
                             {"wgrid/lvl7/x0/y0/z0/comp_main.electricWiring.dat", {0}},
                             {"wgrid/lvl0/x0/y0/z0/blocks.dat.bak", {0}},
                             {"comp_loose.dat", {0}}},
                            1)
                    .empty());

    std::vector<std::string> unknown =
        worldComponentRegistry.reportUnknownComponentFiles(world.getStore().getAllFiles());
    std::sort(unknown.begin(), unknown.end());
    const std::vector<std::string> expected = {"wgrid/lvl0/x0/y0/z0/comp_mod.gears.dat",
                                               "wgrid/lvl7/x0/y0/z0/comp_main.electricWiring.dat"};
    EXPECT_EQ(unknown, expected);
    std::vector<std::string> warnings = testutil::logMessagesWith(logPath, "does not know");
    std::sort(warnings.begin(), warnings.end());
    // Must stop the test on a mismatch, since the loop below indexes both warnings.
    ASSERT_EQ(warnings.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(warnings[k], "The world holds \"" + expected[k] +
                                   "\", the state of a world component this build does not know; it is kept as it is.");

    WorldGrid& grid = world.getGrid();
    // Position (3, 3, 3) lies in the level 0 node at the origin, whose directory holds the files
    // written above.
    ChunkHandle handle = grid.requestChunk({3, 3, 3});
    std::shared_ptr<Chunk> chunk = handle;
    // The deadline turns a load that never completes into a failed assertion instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!chunk->isReady() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_TRUE(chunk->isReady());

    std::shared_ptr<WorldGridNode> node = chunk->getNode();
    EXPECT_EQ(node->getComponent<Electric>()->values, (std::vector<uint8_t>{4}));
    Fluid* fluid = node->getComponent<Fluid>();
    EXPECT_TRUE(fluid->values.empty());
    EXPECT_EQ(fluid->getLoadError(), "unknown version 9");
    // The 3 bytes count the whole entry, its version byte included.
    EXPECT_EQ(testutil::logMessagesWith(logPath, "does not read"),
              (std::vector<std::string>{"The world component \"wgrid/lvl0/x0/y0/z0/comp_test.fluid.dat\" does not "
                                        "read (3 bytes: unknown version 9); it starts empty."}));
    // The damaged entry stays as it was until the component has a state to write.
    std::vector<uint8_t> stored;
    ASSERT_TRUE(world.getStore().read("wgrid/lvl0/x0/y0/z0/comp_test.fluid.dat", stored));
    EXPECT_EQ(stored, (std::vector<uint8_t>{9, 1, 2}));
}

} // namespace
