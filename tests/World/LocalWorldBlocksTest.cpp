// Block changes of the local world: the order of a change's effects, meta
// changes, breaking with the harvest, neighbour notification across an
// unloaded chunk, and the machines that blocks own or that watch a chunk.
#include "World/LocalWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "World/Chunk.h"
#include "World/WorldView.h"
#include "blocks/Block.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Async.h"
#include "core/Log.h"
#include "entities/ItemEntity.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "support/ChunkFixtures.h"
#include "support/ChunkWait.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/ToolWorld.h"
#include "support/WorldgenFixtures.h"
#include "support/WorldClosing.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

using Position = World::Position;

std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

std::string at(const Position& p) {
    std::ostringstream out;
    out << int(p.x) << "," << int(p.y) << "," << int(p.z);
    return out.str();
}

// Records every handler the world calls on it.
class RecordingBlock : public Block {
public:
    explicit RecordingBlock(std::string name) : Block(std::move(name), "", 1.0f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    void onRemoved(LocalWorld&, Chunk&, Position p, uint8_t oldMeta) override {
        events().push_back("removed " + getName() + " " + at(p) + " m" + std::to_string(oldMeta));
    }
    void onPlaced(LocalWorld&, Chunk&, Position p) override { events().push_back("placed " + getName() + " " + at(p)); }
    void onNeighborUpdated(LocalWorld& world, Position p, Side side) override {
        events().push_back("neighbour " + getName() + " " + at(p) + " s" + std::to_string(side.asNumber()) + " t" +
                           std::to_string(world.getWorldTime()));
    }
    void onSignal(LocalWorld& world, Position p, uint32_t key) override {
        if (key < Block::neighborUpdatedSignalCode) {
            events().push_back("signal " + getName() + " " + at(p) + " k" + std::to_string(key));
            if (onKey) onKey(world, p, key);
            return;
        }
        Block::onSignal(world, p, key);
    }
    void getHarvestedStacks(LocalWorld&, Position, std::vector<ItemStack>& out) override {
        out.insert(out.end(), harvest.begin(), harvest.end());
    }

    std::vector<ItemStack> harvest;
    std::function<void(LocalWorld&, Position, uint32_t)> onKey;
};

// A machine that watches its own chunk: it records the changes it is told
// of and refuses breaking at one position.
class WatchingMachine : public Machine {
public:
    WatchingMachine(LocalWorld& world, const Position& position) : Machine(world, position) {
        ChunkMonitorComponent& monitor = attach<ChunkMonitorComponent>();
        monitor.addCanBreakRule([this](const Position& p) { return !(refused && p == *refused); });
        monitor.addBlockChangedCallback([this](const Position& p, Block& oldBlock, uint8_t, Block& newBlock, uint8_t meta) {
            events().push_back("told " + at(getPosition()) + " of " + at(p) + " " + oldBlock.getName() + "->" +
                               newBlock.getName() + " m" + std::to_string(meta));
        });
        Position corner(int(position.x) & ~15, int(position.y) & ~15, int(position.z) & ~15);
        monitor.monitor(world.requestChunk(corner));
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
    std::optional<Position> refused;
};

class MachineTestBlock : public RecordingBlock, public IMachineBlock {
public:
    using RecordingBlock::RecordingBlock;
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const Position& position) override {
        events().push_back("machine " + getName() + " " + at(position));
        return std::make_shared<WatchingMachine>(world, position);
    }
};

// Records what the host would send its players.
class ChangeWorld : public LocalWorld {
public:
    using LocalWorld::LocalWorld;
    void onBlockGridUpdated(const Position& p, int id, uint8_t meta) override {
        reports.push_back("report " + at(p) + " " + getBlockById(id).getName() + " m" + std::to_string(meta));
    }
    std::vector<std::string> reports;
};

class LocalWorldBlocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        testitems::registerTestItems();
        a = &blockRegistry.registerBlock<RecordingBlock>("test:a");
        b = &blockRegistry.registerBlock<RecordingBlock>("test:b");
        n = &blockRegistry.registerBlock<RecordingBlock>("test:n");
        m1 = &blockRegistry.registerBlock<MachineTestBlock>("test:m1");
        m2 = &blockRegistry.registerBlock<MachineTestBlock>("test:m2");
        events().clear();
        ASSERT_EQ(testutil::toolWorld(dir.path(), "w.kelmorvane", {"main:flat", "main:air*2", "main:air"}), 0);
        world = std::make_unique<ChangeWorld>(dir.file("w.kelmorvane"));
        ASSERT_EQ(world->getFatalError(), "");
        // The chunk at the origin stays loaded; its neighbours are not.
        view = std::make_unique<WorldView>(*world);
        view->setRetainBox({0, 0, 0, 16, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
        ChunkHandle handle = world->requestChunk({0, 0, 0});
        chunk = handle;
        ASSERT_TRUE(testutil::awaitReady(chunk));
    }
    void TearDown() override {
        chunk.reset();
        view.reset();
        if (world) {
            testutil::closeAndPurge(*world);
            world.reset();
        }
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        worldTypeRegistry.shutdown();
    }

    // The six neighbours of p, all "test:n", placed without notification.
    void surround(const Position& p) {
        for (Side side : Side::all) ASSERT_TRUE(world->setBlockAt(p + side.out(), "test:n", 0, false));
    }
    std::vector<std::string> takeEvents() {
        std::vector<std::string> taken;
        taken.swap(events());
        return taken;
    }
    std::vector<std::string> takeReports() {
        std::vector<std::string> taken;
        taken.swap(world->reports);
        return taken;
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    RecordingBlock *a = nullptr, *b = nullptr, *n = nullptr;
    MachineTestBlock *m1 = nullptr, *m2 = nullptr;
    std::unique_ptr<ChangeWorld> world;
    std::unique_ptr<WorldView> view;
    std::shared_ptr<Chunk> chunk;
};

// Removal, report, placement and the neighbours in the side order, with the
// chunk queued for saving; the same id and meta again runs the change again.
TEST_F(LocalWorldBlocksTest, AChangeRunsItsStepsInOrder) {
    const Position p(5, 5, 5);
    surround(p);
    ASSERT_TRUE(world->setBlockAt(p, "test:a", 3, false));
    takeEvents();
    takeReports();
    chunk->setNeedsSaving(false);
    world->sendSignal(p, 42, 1);
    world->sendSignal(p, 43, 5);
    world->sendSignal({6, 5, 5}, 44, 1);

    ASSERT_TRUE(world->setBlockAt(p, "test:b", 1, true));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{
                                "removed test:a 5,5,5 m3", "placed test:b 5,5,5", "neighbour test:n 6,5,5 s0 t0",
                                "neighbour test:n 4,5,5 s1 t0", "neighbour test:n 5,6,5 s2 t0",
                                "neighbour test:n 5,4,5 s3 t0", "neighbour test:n 5,5,6 s4 t0",
                                "neighbour test:n 5,5,4 s5 t0"}));
    EXPECT_EQ(takeReports(), (std::vector<std::string>{"report 5,5,5 test:b m1"}));
    EXPECT_EQ(world->getBlockAt(p), b);
    EXPECT_EQ(world->getBlockMeta(p), 1);
    EXPECT_TRUE(chunk->getNeedsSaving());
    // The position's signals went; the neighbour's stayed.
    EXPECT_EQ(world->getPendingSignals(),
              (LocalWorld::PendingSignals{{1, {LocalWorld::ScheduledSignal{6, 5, 5, 44}}}}));

    // Unchanged id and meta, no notification: still removed, reported, cancelled.
    world->sendSignal(p, 45, 2);
    chunk->setNeedsSaving(false);
    ASSERT_TRUE(world->setBlockAt(p, world->getBlockId("test:b"), 1, false));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"removed test:b 5,5,5 m1"}));
    EXPECT_EQ(takeReports(), (std::vector<std::string>{"report 5,5,5 test:b m1"}));
    EXPECT_EQ(world->getPendingSignals().count(2), 0u);
    EXPECT_TRUE(chunk->getNeedsSaving());

    EXPECT_THROW(world->setBlockAt(p, "test:nothing", 0, false), std::out_of_range);
}

// Only the meta changes: no handler runs, no signal goes; an equal meta does
// nothing at all.
TEST_F(LocalWorldBlocksTest, AMetaChangeTouchesOnlyTheMeta) {
    const Position p(8, 2, 9);
    surround(p);
    ASSERT_TRUE(world->setBlockAt(p, "test:a", 4, false));
    world->sendSignal(p, 7, 3);
    takeEvents();
    takeReports();
    chunk->setNeedsSaving(false);

    const struct {
        uint8_t meta;
        bool notify;
        std::vector<std::string> events, reports;
        bool saved;
    } cases[] = {
        {4, true, {}, {}, false},
        {5, false, {}, {"report 8,2,9 test:a m5"}, true},
        {6,
         true,
         {"neighbour test:n 9,2,9 s0 t0", "neighbour test:n 7,2,9 s1 t0", "neighbour test:n 8,3,9 s2 t0",
          "neighbour test:n 8,1,9 s3 t0", "neighbour test:n 8,2,10 s4 t0", "neighbour test:n 8,2,8 s5 t0"},
         {"report 8,2,9 test:a m6"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.meta));
        EXPECT_TRUE(world->setBlockMeta(p, c.meta, c.notify));
        EXPECT_EQ(takeEvents(), c.events);
        EXPECT_EQ(takeReports(), c.reports);
        EXPECT_EQ(chunk->getNeedsSaving(), c.saved);
        EXPECT_EQ(world->getBlockAt(p), a);
        EXPECT_EQ(world->getBlockMeta(p), c.meta);
        chunk->setNeedsSaving(false);
    }
    EXPECT_EQ(world->getPendingSignals().at(3).size(), 1u);
}

// Nothing changes where the chunk is not ready; asking starts its load.
TEST_F(LocalWorldBlocksTest, ChangesWaitForTheChunk) {
    // Load jobs do nothing once the world is closing: chunks asked for from
    // now on never become ready, however fast the workers are.
    world->beginClosing();
    const Position far(100, 0, 0);
    EXPECT_FALSE(world->canBreak(far)); // does not start a load
    EXPECT_EQ(world->getChunk({96, 0, 0}), nullptr);
    EXPECT_FALSE(world->setBlockAt(far, "test:a", 0, true));
    EXPECT_FALSE(world->setBlockMeta({100, 0, 16}, 1, true));
    world->breakBlock({100, 0, 32}, true);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(takeReports().empty());
    EXPECT_EQ(world->getNumEntities(), 0u);
    EXPECT_TRUE(world->canBreak({1, 1, 1}));
}

// The harvest drops as item entities at the block's centre, standing still.
TEST_F(LocalWorldBlocksTest, BreakingDropsTheHarvestAtTheCentre) {
    const Position p(3, 14, -0);
    a->harvest = {ItemStack("main:stick", 2), ItemStack("main:ironIngot", 1), ItemStack("main:stick", 5)};
    ASSERT_TRUE(world->setBlockAt(p, "test:a", 2, false));
    takeEvents();
    world->breakBlock(p, false);
    a->harvest.clear();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"removed test:a 3,14,0 m2"}));
    EXPECT_EQ(world->getBlockAt(p), &world->getBlockById(0));
    std::vector<std::pair<std::string, int>> dropped;
    world->forEachEntity([&](std::shared_ptr<Entity> entity) {
        auto item = std::dynamic_pointer_cast<ItemEntity>(entity);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getPosition(), fixed3(fixed(3.5), fixed(14.5), fixed(0.5)));
        EXPECT_EQ(item->getVelocity(), fixed3(fixed(0), fixed(0), fixed(0)));
        dropped.push_back({item->getStack().getItem()->getName(), item->getStack().getStackSize()});
    });
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (std::vector<std::pair<std::string, int>>{{"main:ironIngot", 1}, {"main:stick", 2}, {"main:stick", 5}}));
}

// A neighbour whose chunk is not loaded hears of the change in the next
// step, once; a signal due now survives a change at its position made by
// another signal's handler.
TEST_F(LocalWorldBlocksTest, NeighboursAcrossAnUnloadedChunkAndSignalsOfTheCurrentStep) {
    const Position edge(0, 1, 1), outside(-1, 1, 1);
    ASSERT_TRUE(world->setBlockAt(edge, "test:a", 0, false));
    world->notifyNeighborsOf(edge);
    world->notifyAboutNeighbor(outside, Side::East);
    const uint32_t key = Block::neighborUpdatedSignalCode | 1;
    EXPECT_EQ(world->getPendingSignals(), (LocalWorld::PendingSignals{{1, {LocalWorld::ScheduledSignal{-1, 1, 1, key}}}}));

    // Held from now on, and given a block that listens.
    WorldView second(*world);
    second.setRetainBox({-16, 0, 0, 0, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
    world->update(); // step 0
    {
        ChunkHandle handle = world->requestChunk({-16, 0, 0});
        ASSERT_TRUE(testutil::awaitReady(handle));
    }
    // At tick 1 the change spares the signal due now.
    ASSERT_TRUE(world->setBlockAt(outside, "test:n", 0, false));
    takeEvents();
    world->update(); // step 1
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"neighbour test:n -1,1,1 s1 t1"}));

    // A handler replaces a block whose signal is due in the same step: it still comes.
    const Position p(2, 2, 2), q(3, 2, 2);
    ASSERT_TRUE(world->setBlockAt(p, "test:a", 0, false));
    ASSERT_TRUE(world->setBlockAt(q, "test:a", 0, false));
    world->sendSignal(p, 1, 1);
    world->sendSignal(q, 2, 1);
    world->sendSignal(q, 3, 2);
    a->onKey = [&](LocalWorld& w, Position at, uint32_t k) {
        if (at == p && k == 1) w.setBlockAt(q, "test:a", 0, false);
    };
    takeEvents();
    world->update(); // step 2
    world->update(); // step 3
    a->onKey = nullptr;
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"signal test:a 2,2,2 k1", "removed test:a 3,2,2 m0",
                                                      "signal test:a 3,2,2 k2"}));
}

// A change cancels the later signals at its position however they were
// queued: sent, told to a neighbour whose chunk was loading, or put off a
// step because their chunk was not ready when due; signals elsewhere stay.
// Whether a chunk is still loading when asked depends on the loader's
// threads, so each change is checked against the signals just before it.
TEST_F(LocalWorldBlocksTest, AChangeCancelsItsCellsSignalsHoweverQueued) {
    using Signals = LocalWorld::PendingSignals;
    using Signal = LocalWorld::ScheduledSignal;
    const Position told(-3, 4, 4), waiting(-40, 4, 4), inside(4, 4, 4), other(5, 4, 4);
    const uint32_t neighbour = Block::createNeighborUpdatedSignalCode(Side::West);
    // The signals with those at `p` in later ticks taken out, emptied ticks dropped.
    auto without = [&](Signals signals, const Position& p) {
        for (auto it = signals.begin(); it != signals.end();) {
            if (it->first != world->getWorldTime())
                std::erase_if(it->second, [&](const Signal& s) { return s.x == p.x && s.y == p.y && s.z == p.z; });
            it = it->second.empty() ? signals.erase(it) : std::next(it);
        }
        return signals;
    };
    auto changeAndCheck = [&](const Position& p) {
        Signals before = world->getPendingSignals();
        ASSERT_TRUE(world->setBlockAt(p, "test:b", 0, false));
        EXPECT_EQ(world->getPendingSignals(), without(before, p)) << p.x << "," << p.y << "," << p.z;
    };
    ASSERT_TRUE(world->setBlockAt(inside, "test:a", 0, false));
    ASSERT_TRUE(world->setBlockAt(other, "test:a", 0, false));
    // The neighbour's chunk starts loading; the waiting signal's chunk is
    // asked for only when the signal is due.
    world->notifyAboutNeighbor(told, Side::West);
    world->sendSignal(waiting, 5, 1);
    world->sendSignal(inside, 6, 2);
    world->sendSignal(other, 7, 2);
    const Signals sent = world->getPendingSignals();
    EXPECT_TRUE(sent == (Signals{{1, {Signal{-3, 4, 4, neighbour}, Signal{-40, 4, 4, 5}}},
                                 {2, {Signal{4, 4, 4, 6}, Signal{5, 4, 4, 7}}}}) ||
                sent == (Signals{{1, {Signal{-40, 4, 4, 5}}}, {2, {Signal{4, 4, 4, 6}, Signal{5, 4, 4, 7}}}}));
    changeAndCheck(inside);

    WorldView held(*world), later(*world);
    held.setRetainBox({-16, 0, 0, 0, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
    {
        ChunkHandle handle = world->requestChunk({-16, 0, 0});
        ASSERT_TRUE(testutil::awaitReady(handle));
    }
    changeAndCheck(told);
    EXPECT_EQ(world->getPendingSignals(), (Signals{{1, {Signal{-40, 4, 4, 5}}}, {2, {Signal{5, 4, 4, 7}}}}));

    world->update(); // step 0
    world->update(); // step 1: the waiting signal's chunk is asked for, and the signal put off while it loads
    const Signals due = world->getPendingSignals();
    EXPECT_TRUE(due == (Signals{{2, {Signal{5, 4, 4, 7}, Signal{-40, 4, 4, 5}}}}) ||
                due == (Signals{{2, {Signal{5, 4, 4, 7}}}}));
    later.setRetainBox({-48, 0, 0, -32, 16, 16}, [](Chunk&) {}, [](Chunk&) {});
    {
        ChunkHandle handle = world->requestChunk({-48, 0, 0});
        ASSERT_TRUE(testutil::awaitReady(handle));
    }
    takeEvents();
    world->update(); // step 2: both come
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"signal test:a 5,4,4 k7"}));
    EXPECT_EQ(world->getPendingSignals(), Signals{});

    // Every cell's signals went as they came: new ones are cancelled again,
    // in every tick, the others keeping their order.
    for (const Position& p : {told, waiting, inside, other}) world->sendSignal(p, 8, 2);
    world->sendSignal(inside, 9, 3);
    world->sendSignal(other, 9, 3);
    world->sendSignal(inside, 10, 3);
    world->sendSignal(other, 10, 3);
    for (const Position& p : {told, waiting, inside}) changeAndCheck(p);
    EXPECT_EQ(world->getPendingSignals(),
              (Signals{{5, {Signal{5, 4, 4, 8}}}, {6, {Signal{5, 4, 4, 9}, Signal{5, 4, 4, 10}}}}));
}

// A ready chunk nobody holds is written where it lies: the write takes no
// handle, queues it no second time and puts its purge off exactly as a
// handle taken and given back puts off another's.
TEST_F(LocalWorldBlocksTest, WritesToUnheldChunksRenewTheirPurgePass) {
    std::shared_ptr<Chunk> written, handled;
    for (auto [corner, into] : {std::pair{Position(16, 0, 0), &written}, std::pair{Position(32, 0, 0), &handled}}) {
        ChunkHandle handle = world->requestChunk(corner);
        ASSERT_TRUE(testutil::awaitReady(handle));
        *into = handle;
    }
    auto queuedTimes = [&](const std::shared_ptr<Chunk>& c) {
        const auto& queue = world->getPurgeQueue();
        return std::count(queue.begin(), queue.end(), c);
    };
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        world->housekeep();
        // Without notification the change reads no cell, which would renew
        // the pass on its own.
        ASSERT_TRUE(world->setBlockAt({20, 3, 3}, pass % 2 ? "test:a" : "test:b", uint8_t(pass), false));
        { ChunkHandle given = world->requestChunk({32, 0, 0}); }
        EXPECT_EQ(written->getPurgePass(), handled->getPurgePass());
        EXPECT_EQ(written->getHandleCount(), 0);
        EXPECT_EQ(queuedTimes(written), 1);
        EXPECT_FALSE(written->isPurged());
        EXPECT_EQ(world->getBlockMeta({20, 3, 3}), pass);
    }
}

// A machine block owns a machine from its placement to its replacement; the
// replaced machine's state entry is staged empty. Machines watching a chunk
// are told of its changes and decide whether its blocks may be broken.
TEST_F(LocalWorldBlocksTest, MachineBlocksAndChunkMonitors) {
    const Position p(4, 4, 4), other(9, 9, 9);
    ASSERT_TRUE(world->setBlockAt(p, "test:m1", 0, false));
    ASSERT_EQ(world->getMachines().size(), 1u);
    std::shared_ptr<Machine> first = world->getMachine(p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getBlockId(), world->getBlockId("test:m1"));
    EXPECT_TRUE(world->hasMachineTableChanged());
    EXPECT_EQ(chunk->getMonitors(), (std::vector<glm::ivec3>{{4, 4, 4}}));
    takeEvents();

    // Every change in the watched chunk is told; breaking asks the machine.
    ASSERT_TRUE(world->setBlockAt(other, "test:a", 7, false));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"told 4,4,4 of 9,9,9 main:air->test:a m7"}));
    static_cast<WatchingMachine&>(*first).refused = other;
    EXPECT_FALSE(world->canBreak(other));
    EXPECT_TRUE(world->canBreak({9, 9, 8}));
    static_cast<WatchingMachine&>(*first).refused.reset();

    // Replaced by another machine block: the old machine goes, a new one comes.
    std::vector<uint8_t> staged{1};
    ASSERT_TRUE(world->setBlockAt(p, "test:m2", 1, false));
    EXPECT_TRUE(first->isDetached());
    ASSERT_EQ(world->getMachines().size(), 1u);
    std::shared_ptr<Machine> second = world->getMachine(p);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getBlockId(), world->getBlockId("test:m2"));
    EXPECT_TRUE(world->getPlanner().read(first->getStateFilePath(), world->getStore(), staged));
    EXPECT_TRUE(staged.empty());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"removed test:m1 4,4,4 m0", "machine test:m2 4,4,4",
                                                      "told 4,4,4 of 4,4,4 test:m1->test:m2 m1"}));

    // A part of a multi-block machine names it through its anchor; changing
    // the part takes the machine with it, dropping the harvest.
    const Position part(5, 4, 4);
    ASSERT_TRUE(world->setBlockAt(part, "test:a", 0, false));
    chunk->setAnchor({5, 4, 4}, p);
    EXPECT_EQ(world->getMachineForPart(part), second);
    EXPECT_EQ(world->getMachineForPart(p), second);
    EXPECT_EQ(world->getMachineForPart(other), nullptr);
    ASSERT_TRUE(world->setBlockAt(part, "test:b", 0, false));
    EXPECT_TRUE(world->getMachines().empty());
    EXPECT_EQ(world->getBlockAt(p), &world->getBlockById(0));
    EXPECT_TRUE(chunk->getMonitors().empty());

    // The machine's own cell anchored to itself is removed once, not forever.
    ASSERT_TRUE(world->setBlockAt(p, "test:m1", 0, false));
    chunk->setAnchor({4, 4, 4}, p);
    ASSERT_TRUE(world->setBlockAt(p, "test:a", 0, false));
    EXPECT_TRUE(world->getMachines().empty());
    EXPECT_EQ(world->getBlockAt(p), a);
}

// A chunk naming a watching machine that does not exist is a broken world.
TEST_F(LocalWorldBlocksTest, AMonitorWithoutItsMachineEndsTheProcess) {
    const struct {
        const char* what;
        std::function<void(LocalWorld&)> act;
        const char* message;
    } cases[] = {
        {"change", [](LocalWorld& w) { w.setBlockAt({1, 2, 3}, 0, 0, false); },
         "Chunk (0, 0, 0) is monitored by non-existent machine (7, 7, 7)"},
        {"break test", [](LocalWorld& w) { w.canBreak({1, 2, 3}); },
         "Sanity check failed: a non-existent machine at (7, 7, 7) is monitoring the chunk at (1, 2, 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log = testutil::crashLogOf([&] {
            chunk->getMonitors().push_back({7, 7, 7});
            c.act(*world);
        });
        EXPECT_NE(log.find(std::string("[CRASH] ") + c.message), std::string::npos) << log;
    }
}

// A client window shows a chunk's block effects once told of the chunk. A
// block or meta change that gives the chunk its first effects tells it;
// changes while the chunk already has effects do not.
class EffectsEncoder : public testutil::RecordingEncoder {
public:
    EffectsEncoder(std::shared_ptr<testutil::WindowLog> log, std::weak_ptr<Chunk> chunk)
        : RecordingEncoder(std::move(log)), chunk(std::move(chunk)) {}
    // While a cell holds meta 9.
    bool hasBlockEffects() const override {
        std::shared_ptr<Chunk> held = chunk.lock();
        for (int i = 0; held && i < Chunk::cellCount; ++i)
            if (held->getBlockAndMeta({i & 15, i >> 4 & 15, i >> 8}).second == 9) return true;
        return false;
    }
    std::weak_ptr<Chunk> chunk;
};

class EffectsWindow : public testutil::RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk> chunk) override {
        return std::make_shared<EffectsEncoder>(log, chunk);
    }
    void addChunkWithEffects(std::shared_ptr<Chunk> chunk) override { told.push_back(chunk->getPosition()); }
    std::vector<Chunk::Position> told;
};

class WindowedWorld : public testutil::StoredWorld {
public:
    explicit WindowedWorld(const std::string& path) : StoredWorld(path) { onBlockTableLoaded({"main:air"}); }
};

TEST(LocalWorldEffectsTest, TheWindowHearsOfAChunksFirstBlockEffects) {
    initAsync();
    testutil::TempDir dir;
    Log::init(dir.file("test.log"));
    testutil::ScopedBlockNames blocks{{}};
    {
        WindowedWorld world(dir.file("w.kelmorvane"));
        ASSERT_TRUE(world.created);
        auto window = std::make_unique<EffectsWindow>(std::make_shared<testutil::WindowLog>());
        EffectsWindow& shown = *window;
        world.setWindow(std::move(window));
        {
            ChunkHandle handle = world.requestChunk({0, 0, 0});
            ASSERT_TRUE(testutil::awaitReady(handle));
            const Position p(1, 1, 1), q(2, 2, 2);
            const struct {
                const char* what;
                std::function<bool()> change;
                size_t told;
            } steps[] = {
                {"no effects", [&] { return world.setBlockAt(p, 0, 3, false); }, 0},
                {"meta gives the first", [&] { return world.setBlockMeta(p, 9, false); }, 1},
                {"a second one", [&] { return world.setBlockAt(q, 0, 9, true); }, 1},
                {"one goes", [&] { return world.setBlockAt(p, 0, 0, false); }, 1},
                {"the last goes", [&] { return world.setBlockMeta(q, 0, false); }, 1},
                {"first again", [&] { return world.setBlockAt(q, 0, 9, false); }, 2},
            };
            for (const auto& s : steps) {
                ASSERT_TRUE(s.change()) << s.what;
                EXPECT_EQ(shown.told.size(), s.told) << s.what;
            }
            EXPECT_EQ(shown.told.back(), Position(0, 0, 0));
        }
        testutil::closeAndPurge(world);
    }
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
}

} // namespace
