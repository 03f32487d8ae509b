// The mining rig on a small world: the serpentine path of two layers and
// what each block costs, hardness rounded up with progress carried over,
// pipes and steel, a full storage, no power, the queue's cost by depth, the
// filter, lasers, a target chunk not yet loaded, the bottom edge of the
// coordinates, and its saved state and configuration. Items and energy are
// counted before and after.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <memory>

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/MultiBlock.h"
#include "entities/MiningRigEntity.h"
#include "items/ItemRegistry.h"
#include "machines/MMiningRig.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/StructureWorld.h"

namespace mining_rig_test {

using Position = Machine::Position;

// A full block of a given hardness whose harvest is `count` sticks.
class OreBlock : public Block {
public:
    OreBlock(std::string name, float hardness, int count) : Block(std::move(name), "", hardness), count(count) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    void getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) override {
        out.push_back(ItemStack("main:stick", count));
    }
    int count;
};

// The (a, b) targets of one layer in digging order: rows of five, every
// other row backwards, every other layer the whole sweep reversed.
std::vector<std::pair<int, int>> layerOrder(int z) {
    std::vector<std::pair<int, int>> order;
    for (int b = 0; b < 5; ++b)
        for (int k = 0; k < 5; ++k) order.push_back({b % 2 ? 4 - k : k, b});
    if (z % 2) std::reverse(order.begin(), order.end());
    return order;
}

class MiningRigTest : public ::testing::Test {
protected:
    MiningRigTest() : world(names()) {}
    static std::vector<std::string> names() {
        testutil::ensureBlock<OreBlock>("test:ore", 2.5f, 3);
        testutil::ensureBlock<OreBlock>("test:dust", 0.0f, 1);
        return {"main:miningRig", "test:ore", "test:dust"};
    }
    void SetUp() override { rig = makeRig(rigAt); }
    std::shared_ptr<MMiningRig> makeRig(const Position& at) {
        world.put(at, "main:miningRig", 0);
        return std::dynamic_pointer_cast<MMiningRig>(world.createMachine(at, world.getBlockId("main:miningRig")));
    }
    // The world cell of (a, b) in layer z of a rig at `at` facing 0.
    static Position cellOf(const Position& at, int a, int b, int z) {
        glm::ivec3 d = (a + 1) * MultiBlock::Structure::getRightVector(0) + (b + 1) * MultiBlock::Structure::getIntoVector(0);
        return at + Position(d.x, d.y, d.z) + Position(0, 0, cint<int>(z) - 1);
    }
    void fillLayer(const Position& at, int z, const std::string& block) {
        for (auto [a, b] : layerOrder(0)) world.put(cellOf(at, a, b, z), block);
    }
    int energy() { return rig->getComponent<ElectricComponent>().getEnergy(); }
    void giveEnergy(int amount) { rig->getComponent<ElectricComponent>().addEnergy(amount); }
    int sticks() {
        int total = rig->storage().countItems(ItemStack("main:stick", 1));
        for (const ItemStack& queued : rig->getMineQueue()) total += queued.getStackSize();
        return total;
    }
    void fillStorage() {
        for (int slot = 0; slot < 30; ++slot) rig->storage().setStackInSlot(slot, ItemStack("main:coal", 1));
    }

    testutil::ScopedCatalogue catalogue;
    testutil::StructureWorld world;
    const Position rigAt{40, 40, 40};
    std::shared_ptr<MMiningRig> rig;
};

TEST_F(MiningRigTest, DigsTwoLayersInSerpentineOrderPayingForDiggingAndQueuedItems) {
    fillLayer(rigAt, 0, "test:ore");
    fillLayer(rigAt, -1, "test:ore");
    giveEnergy(100000);
    int expectedEnergy = 100000, carried = 0, mined = 0;
    for (int z : {0, -1}) {
        for (auto [a, b] : layerOrder(z)) {
            SCOPED_TRACE(testing::Message() << "layer " << z << " (" << a << ", " << b << ")");
            const Position target = cellOf(rigAt, a, b, z);
            ASSERT_EQ(rig->getDrillPos(), target);
            ASSERT_EQ(world.nameAt(target), "test:ore");
            // Hardness 2.5 counts as 3; one laser adds 4 per paid step of 6.
            if (carried < 3) {
                expectedEnergy -= 6;
                carried += 4;
            }
            carried -= 3;
            // Three sticks, each stored for 50 - z / 5.
            expectedEnergy -= 3 * (50 - z / 5);
            rig->updateAll();
            ++mined;
            EXPECT_EQ(world.nameAt(target), "main:air");
            EXPECT_EQ(rig->getProgress(), carried);
            EXPECT_EQ(energy(), expectedEnergy);
            EXPECT_EQ(rig->getStats().blocksMined, mined);
            EXPECT_EQ(sticks(), 3 * mined);
            EXPECT_TRUE(rig->getMineQueue().empty());
        }
    }
    // Each finished layer used one pipe.
    EXPECT_EQ(rig->getPipesLeft(), 30);
    EXPECT_EQ(rig->getCursor(), Position(0, 0, -2));
    rig->updateAll();
    EXPECT_EQ(rig->getStats().depth, 2);
    // The drill head was spawned once and keeps chunks loaded.
    ASSERT_TRUE(rig->getDrillHead());
    EXPECT_EQ(world.getChunkInterestedEntities().size(), 1u);
}

TEST_F(MiningRigTest, HardnessLasersAndQueueCostByDepth) {
    struct Row {
        const char* name;
        const char* block;
        int lasers;
        int z;
        int energyUsed;
        int progressAfter;
    };
    const Row rows[] = {
        {"air, of hardness 1 here, takes one paid step", "main:air", 1, 0, 6, 3},
        {"a harvest of one at hardness 0 costs only its queue entry", "test:dust", 1, 0, 50, 0},
        {"hardness 2.5 needs one paid step", "test:ore", 1, 0, 6 + 3 * 50, 1},
        {"three lasers pay 18 and add 12", "test:ore", 3, 0, 18 + 3 * 50, 9},
        {"at depth 3 an item still costs 50", "test:ore", 1, -3, 6 + 3 * 50, 1},
        {"at depth 12 an item costs 52", "test:ore", 1, -12, 6 + 3 * 52, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        // Waiting for steel at the end of a layer it only takes up lasers,
        // one a step.
        rig->storage().setStackInSlot(0, ItemStack("main:laser", row.lasers - 1));
        rig->setPipesLeft(0);
        rig->setCursor({4, 4, row.z});
        for (int k = 1; k < row.lasers; ++k) rig->updateAll();
        ASSERT_EQ(rig->getLasers(), row.lasers);
        rig->setPipesLeft(5);
        rig->setCursor({0, 0, row.z});
        giveEnergy(1000);
        int minedBefore = rig->getStats().blocksMined;
        // Cursor (0, 0) is (a, b) = (4, 4) in an odd layer.
        const Position target = rig->getDrillPos();
        ASSERT_EQ(target, row.z % 2 ? cellOf(rigAt, 4, 4, row.z) : cellOf(rigAt, 0, 0, row.z));
        world.put(target, row.block);
        rig->updateAll();
        EXPECT_EQ(1000 - energy(), row.energyUsed);
        EXPECT_EQ(rig->getProgress(), row.progressAfter);
        EXPECT_EQ(rig->getStats().blocksMined, minedBefore + 1);
        EXPECT_EQ(world.nameAt(target), "main:air");
    }
}

TEST_F(MiningRigTest, WaitsForSteelAtTheLastBlockOfALayerThenDigsOn) {
    rig->setTriggerChannel(MMiningRig::Trigger::OutOfSteel, DataLink::Channel::Channel1);
    fillLayer(rigAt, 0, "test:ore");
    fillLayer(rigAt, -1, "test:ore");
    giveEnergy(100000);
    rig->setPipesLeft(0);
    rig->setCursor({4, 4, 0});
    for (int k = 0; k < 3; ++k) rig->updateAll();
    EXPECT_EQ(world.nameAt(cellOf(rigAt, 4, 4, 0)), "test:ore");
    EXPECT_TRUE(rig->isTriggerActive(MMiningRig::Trigger::OutOfSteel));
    EXPECT_TRUE(rig->getActiveChannels().contains(DataLink::Channel::Channel1));

    rig->storage().setStackInSlot(0, ItemStack("main:steelIngot", 1));
    rig->updateAll();
    // Layer 0 ends at (a, b) = (4, 4); the ingot became 24 pipes, one used.
    EXPECT_EQ(world.nameAt(cellOf(rigAt, 4, 4, 0)), "main:air");
    EXPECT_EQ(rig->getPipesLeft(), 23);
    EXPECT_EQ(rig->getCursor(), Position(0, 0, -1));
    EXPECT_EQ(rig->storage().countItems(ItemStack("main:steelIngot", 1)), 0);
    EXPECT_FALSE(rig->isTriggerActive(MMiningRig::Trigger::OutOfSteel));
}

TEST_F(MiningRigTest, AFullStorageKeepsTheQueueAndRefundsAndNoPowerChangesNothing) {
    rig->setTriggerChannel(MMiningRig::Trigger::OutOfSpace, DataLink::Channel::Channel2);
    rig->setTriggerChannel(MMiningRig::Trigger::OutOfPower, DataLink::Channel::Channel3);
    fillLayer(rigAt, 0, "test:ore");
    fillStorage();
    giveEnergy(1000);
    rig->updateAll();
    // Mined and queued; the first item's cost came back.
    EXPECT_EQ(rig->getStats().blocksMined, 1);
    EXPECT_EQ(rig->getMineQueue().size(), 3u);
    EXPECT_EQ(sticks(), 3);
    EXPECT_EQ(energy(), 1000 - 6);
    EXPECT_TRUE(rig->getActiveChannels().contains(DataLink::Channel::Channel2));
    // It does not dig on while the queue waits.
    for (int k = 0; k < 5; ++k) rig->updateAll();
    EXPECT_EQ(rig->getStats().blocksMined, 1);
    EXPECT_EQ(energy(), 1000 - 6);
    EXPECT_EQ(sticks(), 3);
    // Room again: the queue goes in, paid for, and the next block is dug.
    rig->storage().setStackInSlot(7, ItemStack());
    rig->updateAll();
    EXPECT_TRUE(rig->getMineQueue().empty());
    EXPECT_EQ(rig->storage().countItems(ItemStack("main:stick", 1)), 6);
    EXPECT_EQ(rig->storage().countItems(ItemStack("main:coal", 1)), 29);

    // No energy: nothing changes and the trigger reports it for the step.
    rig->getComponent<ElectricComponent>().tryConsume(energy());
    Position cursor = rig->getCursor();
    int progress = rig->getProgress();
    rig->updateAll();
    EXPECT_TRUE(rig->isOutOfPower());
    EXPECT_TRUE(rig->getActiveChannels().contains(DataLink::Channel::Channel3));
    EXPECT_EQ(rig->getCursor(), cursor);
    EXPECT_EQ(rig->getProgress(), progress);
    EXPECT_EQ(world.nameAt(rig->getDrillPos()), "test:ore");
}

TEST_F(MiningRigTest, TheFilterDropsWhatItRejectsAndLasersAreTakenUpTo64) {
    rig->getFilterState().setFilterType(FilterType::Only);
    rig->getFilterState().addItemFilter(ItemStack("main:coal", 1));
    fillLayer(rigAt, 0, "test:ore");
    giveEnergy(1000);
    rig->updateAll();
    EXPECT_EQ(rig->getStats().blocksMined, 1);
    EXPECT_EQ(sticks(), 0);

    rig->storage().setStackInSlot(0, ItemStack("main:laser", 70));
    for (int k = 0; k < 70; ++k) rig->updateAll();
    EXPECT_EQ(rig->getLasers(), 64);
    EXPECT_EQ(rig->storage().countItems(ItemStack("main:laser", 1)), 70 - 63);
}

TEST_F(MiningRigTest, AnUnloadedTargetChunkIsRequestedOnceAndHeldWhileItLoads) {
    world.holdChunks = true;
    // Two layers down the shaft lies in the chunk below the rig's.
    rig->setCursor({0, 0, -8});
    ASSERT_NE(MiningRigEntity::chunkOf(rig->getDrillPos()), MiningRigEntity::chunkOf(rigAt));
    giveEnergy(1000);
    size_t before = world.waiting.size();
    for (int k = 0; k < 10; ++k) {
        rig->updateAll();
        world.housekeep();
    }
    EXPECT_EQ(world.waiting.size(), before + 1);
    EXPECT_EQ(rig->getStats().blocksMined, 0);
    EXPECT_EQ(energy(), 1000);
    for (const auto& chunk : world.waiting) chunk->markLoadingComplete();
    world.holdChunks = false;
    world.put(rig->getDrillPos(), "test:ore");
    rig->updateAll();
    EXPECT_EQ(rig->getStats().blocksMined, 1);
}

TEST_F(MiningRigTest, TheTargetChunkIsHeldWhileTheWorldPurgesBetweenSteps) {
    // Two purge passes between the rig's steps: a chunk nobody holds is
    // gone by the second one, and asking for it again would start a new load
    // every other step.
    world.holdChunks = true;
    rig->setCursor({0, 0, -8});
    giveEnergy(1000);
    const size_t before = world.waiting.size();
    for (int k = 0; k < 6; ++k) {
        rig->updateAll();
        world.housekeep();
        world.housekeep();
    }
    ASSERT_EQ(world.waiting.size(), before + 1);
    const std::shared_ptr<Chunk> target = world.waiting.back();
    EXPECT_FALSE(target->isPurged());
    EXPECT_EQ(rig->getStats().blocksMined, 0);
    // Loaded at last, the same chunk is dug in.
    target->markLoadingComplete();
    world.holdChunks = false;
    world.put(rig->getDrillPos(), "test:ore");
    ASSERT_EQ(world.chunkAt(rig->getDrillPos()), target);
    const Position dug = rig->getDrillPos();
    rig->updateAll();
    EXPECT_EQ(rig->getStats().blocksMined, 1);
    EXPECT_EQ(world.nameAt(dug), "main:air");
    EXPECT_FALSE(target->isPurged());
}

TEST_F(MiningRigTest, StopsAboveTheBottomEdgeOfTheCoordinates) {
    // Layers 0, -1, -2 lie at INT_MIN + 2, + 1 and INT_MIN; layer -3 would
    // wrap round to the top of the world.
    const Position low(40, 40, INT_MIN + 3);
    std::shared_ptr<MMiningRig> deep = makeRig(low);
    deep->getComponent<ElectricComponent>().addEnergy(100000);
    const Position last = cellOf(low, 4, 4, -2);
    ASSERT_EQ(static_cast<int>(last.z), INT_MIN);
    world.put(last, "test:ore");
    // The next target, (4, 4) of layer -3.
    const Position wrapped = cellOf(low, 4, 4, -3);
    ASSERT_EQ(static_cast<int>(wrapped.z), INT_MAX);
    world.put(wrapped, "test:ore");
    deep->setCursor({4, 4, -2});
    EXPECT_FALSE(deep->isAtWorldEdge());
    deep->updateAll();
    EXPECT_EQ(world.nameAt(last), "main:air");
    EXPECT_TRUE(deep->isAtWorldEdge());
    for (int k = 0; k < 5; ++k) deep->updateAll();
    EXPECT_EQ(deep->getDrillPos(), wrapped);
    EXPECT_EQ(world.nameAt(wrapped), "test:ore");
    EXPECT_EQ(deep->getStats().blocksMined, 1);
}

TEST_F(MiningRigTest, SavedStateRoundTripsAndDamagedStatesStartFromDefaults) {
    testutil::LogCapture log;
    rig->setCursor({2, 3, -5});
    rig->setPipesLeft(7);
    rig->setTriggerChannel(MMiningRig::Trigger::OutOfSpace, DataLink::Channel::Channel2);
    std::vector<uint8_t> state;
    rig->serializeState(state);
    auto copy = std::make_shared<MMiningRig>(world, rigAt + Position(100, 0, 0));
    copy->deserializeState(state.data(), state.size());
    std::vector<uint8_t> again;
    copy->serializeState(again);
    EXPECT_EQ(again, state);

    struct Row {
        const char* name;
        Position cursor;
        int32_t pipes;
        int32_t lasers;
        int32_t progress;
    };
    const Row rows[] = {
        {"cursor past the layer", {7, 0, -1}, 5, 1, 0},
        {"cursor above the rig", {0, 0, 3}, 5, 1, 0},
        {"cursor past the bottom edge", {0, 0, INT_MIN}, 5, 1, 0},
        {"no laser", {0, 0, -1}, 5, 0, 0},
        {"a hundred lasers", {0, 0, -1}, 5, 100, 0},
        {"negative pipes", {0, 0, -1}, -1, 1, 0},
        {"negative progress", {0, 0, -1}, 5, 1, -4},
    };
    std::vector<ItemStack> queue = {ItemStack("main:stick", 1), ItemStack("main:stick", 1)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> statsBytes = serialize(int32_t{0}, int32_t{0});
        std::vector<uint8_t> bad = serialize(row.cursor, queue, row.pipes, row.lasers, row.progress, statsBytes);
        auto damaged = std::make_shared<MMiningRig>(world, rigAt + Position(200, 0, 0));
        size_t warnings = log.with("damaged state").size();
        damaged->deserializeState(bad.data(), bad.size());
        EXPECT_EQ(log.with("damaged state").size(), warnings + 1);
        EXPECT_EQ(damaged->getCursor(), Position(0, 0, 0));
        EXPECT_EQ(damaged->getLasers(), 1);
        EXPECT_EQ(damaged->getPipesLeft(), 32);
        EXPECT_EQ(damaged->getProgress(), 0);
        // The queued items are still the rig's.
        EXPECT_EQ(damaged->getMineQueue().size(), 2u);
    }
}

TEST_F(MiningRigTest, ConfigurationCarriesFilterLasersAndChannels) {
    rig->storage().setStackInSlot(0, ItemStack("main:laser", 2));
    rig->updateAll();
    rig->updateAll();
    ASSERT_EQ(rig->getLasers(), 3);
    rig->getFilterState().setFilterType(FilterType::AllExcept);
    rig->setTriggerChannel(MMiningRig::Trigger::OutOfPower, DataLink::Channel::Channel1);
    MachineConfig config;
    rig->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:miningRig");
    EXPECT_EQ(config.displayName, "Mining Rig");
    ASSERT_EQ(config.stacks.size(), 1u);
    EXPECT_EQ(config.stacks[0].getStackSize(), 2);

    auto other = makeRig(rigAt + Position(0, 30, 0));
    EXPECT_TRUE(other->loadConfig(config));
    EXPECT_EQ(other->getLasers(), 1);
    EXPECT_EQ(other->getFilterState().getConfig().type, FilterType::AllExcept);
    other->getComponent<ElectricComponent>().tryConsume(other->getComponent<ElectricComponent>().getEnergy());
    world.put(other->getDrillPos(), "test:ore");
    other->updateAll();
    EXPECT_TRUE(other->getActiveChannels().contains(DataLink::Channel::Channel1));
}

// Applies a configuration as a machine's own saved state does, its stacks
// included.
struct StateRestore : Machine {
    static bool restore(Machine& machine, const MachineConfig& config) {
        return (machine.*&StateRestore::loadConfigFromState)(config);
    }
};

// A laser count from a configuration applied with its stacks is held to
// what a rig can have; a count of none keeps the rig's own. Applied in
// turn to one rig.
TEST_F(MiningRigTest, ALaserCountFromSavedStateIsHeldTo64) {
    const struct {
        int32_t saved;
        int32_t lasers;
    } cases[] = {{100, 64}, {7, 7}, {65, 64}, {0, 64}, {2, 2}, {-5, 2}, {64, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        ItemFilterState filter;
        filter.setFilterType(c.saved % 2 ? FilterType::AllExcept : FilterType::Only);
        MachineConfig config;
        config.blockName = "main:miningRig";
        config.componentConfigs[""] =
            serialize(filter, c.saved, std::array<std::optional<DataLink::Channel>, 3>{});
        ASSERT_TRUE(StateRestore::restore(*rig, config));
        EXPECT_EQ(rig->getLasers(), c.lasers);
        EXPECT_EQ(rig->getFilterState().getConfig().type, filter.getConfig().type);
    }
}

} // namespace mining_rig_test
