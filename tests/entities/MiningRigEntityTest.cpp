// The mining rig's drill head: binding to its rig, following the drill
// through two layers (the head's path against the serpentine order), the
// chunk interest that changes only when the head changes chunk, leaving
// with the rig, a client's copy built from the state record and the
// host's messages, and the cells a client draws for a view box.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <memory>

#include "blocks/BlockRegistry.h"
#include "blocks/kinds/MultiBlock.h"
#include "entities/EntityRegistry.h"
#include "entities/MiningRigEntity.h"
#include "machines/MMiningRig.h"
#include "machines/components/ElectricComponent.h"
#include "support/EntityFixtures.h"
#include "support/LogCapture.h"
#include "support/StructureWorld.h"

namespace mining_rig_entity_test {

using Position = Machine::Position;

// Records what entities send to their clients.
class HostWorld : public testutil::StructureWorld {
public:
    HostWorld() : StructureWorld({"main:miningRig"}) {}
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
    }
    void sendDeleteEntityMessageToClients(uint64_t id) override { deleted.push_back(id); }
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> sent;
    std::vector<uint64_t> deleted;
};

// A client's world: not local.
class ClientWorld : public testutil::BlockCellWorld<World> {
public:
    bool canPurgeChunk(Chunk&) override { return true; }
};

std::vector<uint8_t> headMessage(uint8_t code, const Position& p) {
    std::vector<uint8_t> out{code};
    serializeInto(out, int32_t(p.x), int32_t(p.y), int32_t(p.z));
    return out;
}

// The block catalogue for the life of the test; the item kinds other tests
// of this folder registered stay.
struct BlockCatalogue {
    BlockCatalogue() { blockRegistry.registerAllBlocks(); }
    ~BlockCatalogue() { blockRegistry.shutdown(); }
};

class MiningRigEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.put(rigAt, "main:miningRig", 0);
        rig = std::dynamic_pointer_cast<MMiningRig>(world.createMachine(rigAt, world.getBlockId("main:miningRig")));
        ASSERT_TRUE(rig);
        rig->getComponent<ElectricComponent>().addEnergy(1'000'000);
    }
    // The rig's step, then the head's, as the world runs them.
    void step() {
        rig->updateAll();
        if (rig->getDrillHead()) rig->getDrillHead()->update();
    }
    // Cell (a, b) of layer z.
    Position cellOf(int a, int b, int z) const {
        glm::ivec3 d = (a + 1) * MultiBlock::Structure::getRightVector(0) + (b + 1) * MultiBlock::Structure::getIntoVector(0);
        return rigAt + Position(d.x, d.y, d.z) + Position(0, 0, z - 1);
    }

    BlockCatalogue catalogue;
    HostWorld world;
    // Layer 0 digs at z = 32, layer -1 at 31: the next chunk down.
    const Position rigAt{40, 40, 33};
    std::shared_ptr<MMiningRig> rig;
};

TEST_F(MiningRigEntityTest, HeadFollowsTheDrillAndItsInterestChangesWithItsChunk) {
    // The rig spawns its head in its first step and registers its interest.
    rig->updateAll();
    std::shared_ptr<MiningRigEntity> head = rig->getDrillHead();
    ASSERT_TRUE(head);
    ASSERT_EQ(world.getChunkInterestedEntities().size(), 1u);
    EXPECT_EQ(world.getChunkInterestedEntities()[0].lock().get(), static_cast<IChunkInterestedEntity*>(head.get()));
    std::vector<std::function<float(glm::ivec3)>> functions;
    EXPECT_FALSE(head->registerInterests(functions));
    EXPECT_TRUE(functions.empty());

    // Bound on its first step: the work area and head go out in message 0.
    head->update();
    ASSERT_TRUE(head->isBound());
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(world.sent[0].second[0], 0);
    EXPECT_EQ(world.sent[0].second.size(), 1u + 9 * 4);
    const MiningRigEntity::Area area = head->getWorkArea();
    const MiningRigEntity::Area expectedArea = rig->getDrillAreaBB();
    EXPECT_EQ(int(area.minX), int(expectedArea.minX));
    EXPECT_EQ(int(area.maxZ), int(expectedArea.maxZ));
    EXPECT_EQ(int(area.maxX) - int(area.minX), 5);
    EXPECT_EQ(int(area.maxY) - int(area.minY), 5);
    EXPECT_EQ(int(area.maxZ) - int(area.minZ), 1);
    EXPECT_TRUE(head->registerInterests(functions));
    ASSERT_EQ(functions.size(), 1u);
    EXPECT_EQ(functions[0](glm::ivec3(32, 32, 32)), 0.0f);
    EXPECT_EQ(functions[0](glm::ivec3(32, 32, 16)), 1.0f);

    // The head's path: every target of layer 0, then of layer -1 backwards.
    std::vector<Position> path = {head->getHead()};
    std::vector<bool> interestChanges;
    for (int k = 0; k < 50; ++k) {
        step();
        if (head->getHead() != path.back()) path.push_back(head->getHead());
        functions.clear();
        interestChanges.push_back(head->registerInterests(functions));
    }
    std::vector<Position> expected;
    for (int z : {0, -1, -2})
        for (int b = 0; b < 5; ++b)
            for (int k = 0; k < 5; ++k) {
                int a = b % 2 ? 4 - k : k;
                int bb = b;
                if (z % 2) {
                    a = 4 - a;
                    bb = 4 - b;
                }
                expected.push_back(cellOf(a, bb, z));
            }
    // The rig's first step, which made the head, already dug (0, 0).
    expected.erase(expected.begin());
    ASSERT_GE(path.size(), 27u);
    ASSERT_LE(path.size(), expected.size());
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(path.size()), expected.end());
    EXPECT_EQ(path, expected);
    // One message 1 per move, with the new head.
    ASSERT_EQ(world.sent.size(), path.size());
    EXPECT_EQ(world.sent[1].second, headMessage(1, path[1]));
    // Moves inside the chunk leave the interest alone; the move from z = 32
    // to z = 31, into the chunk below, changes it, once.
    int changes = 0;
    for (bool changed : interestChanges) changes += changed;
    EXPECT_EQ(changes, 1);
    functions.clear();
    head->registerInterests(functions);
    EXPECT_EQ(functions[0](glm::ivec3(32, 32, 16)), 0.0f);
}

TEST_F(MiningRigEntityTest, LeavesWhenTheRigIsBrokenOrWasNeverThere) {
    step();
    step();
    std::shared_ptr<MiningRigEntity> head = rig->getDrillHead();
    ASSERT_TRUE(head && head->isAlive());
    ASSERT_TRUE(world.setBlockAt(rigAt, 0, 0, true));
    EXPECT_TRUE(rig->isDetached());
    head->update();
    EXPECT_FALSE(head->isAlive());
    EXPECT_EQ(world.getEntity(head->getId()), nullptr);
    EXPECT_EQ(world.deleted, std::vector<uint64_t>{head->getId()});

    // A head whose rig went before its first step leaves too.
    testutil::LogCapture log;
    auto orphan = world.spawn<MiningRigEntity>(rigAt);
    orphan->update();
    EXPECT_FALSE(orphan->isAlive());
    EXPECT_FALSE(orphan->isBound());
    EXPECT_EQ(log.with("no mining rig machine").size(), 1u);
}

TEST_F(MiningRigEntityTest, AClientCopyFollowsTheHostsStateAndMessages) {
    step();
    step();
    std::shared_ptr<MiningRigEntity> head = rig->getDrillHead();
    std::vector<uint8_t> state;
    head->serializeState(state);
    ASSERT_EQ(state.size(), 1u + 9 * 4);
    EXPECT_EQ(state[0], 1);

    ClientWorld client;
    entityRegistry.registerAllEntities();
    auto copy = std::dynamic_pointer_cast<MiningRigEntity>(
        entityRegistry.createEntity(client, "main:miningRigEntity", head->getId(), state.data(), state.size()));
    entityRegistry.shutdown();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isBound());
    EXPECT_EQ(copy->getHead(), head->getHead());
    EXPECT_EQ(int(copy->getWorkArea().minY), int(head->getWorkArea().minY));
    // A client's copy never binds or moves by itself.
    copy->update();
    EXPECT_EQ(copy->getHead(), head->getHead());

    struct Row {
        const char* name;
        std::vector<uint8_t> message;
        bool bound;
        Position head;
    };
    const Position moved(1, 2, 3);
    std::vector<uint8_t> bind{0};
    serializeInto(bind, int32_t(0), int32_t(0), int32_t(0), int32_t(5), int32_t(5), int32_t(1), int32_t(7),
                  int32_t(8), int32_t(9));
    std::vector<uint8_t> hugeBind{0};
    serializeInto(hugeBind, int32_t(INT32_MIN), int32_t(0), int32_t(0), int32_t(INT32_MAX), int32_t(5), int32_t(1),
                  int32_t(7), int32_t(8), int32_t(9));
    const Row rows[] = {
        {"message 1 moves the head", headMessage(1, moved), false, moved},
        {"an unknown code changes nothing", headMessage(2, moved), false, {0, 0, 0}},
        {"an empty message 0 still binds", {0}, true, {0, 0, 0}},
        {"message 0 takes the area and the head", bind, true, {7, 8, 9}},
        {"a message 1 cut short changes nothing", {1, 5, 0, 0}, false, {0, 0, 0}},
        {"message 0 with an area no rig has binds but takes nothing", hugeBind, true, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MiningRigEntity fresh(client, "main:miningRigEntity", 9);
        fresh.onMessage(row.message.data(), row.message.size());
        EXPECT_EQ(fresh.isBound(), row.bound);
        EXPECT_EQ(fresh.getHead(), row.head);
    }
    // The host takes none of this from a client.
    EXPECT_FALSE(head->acceptsFromClient(bind.data(), bind.size()));
    MiningRigEntity empty(client, "main:miningRigEntity", 10);
    EXPECT_EQ(empty.deserializeState(state.data(), 0), 0u);
    EXPECT_EQ(empty.deserializeState(state.data(), state.size()), state.size());
    // A stored or sent area wider than any rig's is refused whole.
    std::vector<uint8_t> huge{1};
    huge.insert(huge.end(), hugeBind.begin() + 1, hugeBind.end());
    MiningRigEntity refused(client, "main:miningRigEntity", 11);
    EXPECT_EQ(refused.deserializeState(huge.data(), huge.size()), 0u);
    EXPECT_EQ(int(refused.getWorkArea().minX), 0);
}

using Part = MiningRigEntity::DrawnPart;
using Cells = std::vector<MiningRigEntity::DrawnCell>;

std::string describeCells(const Cells& cells) {
    static const char* const names[] = {"axelX", "axelY", "joint", "pipe", "laser"};
    std::string out;
    for (const auto& c : cells)
        out += std::string(names[int(c.part)]) + "(" + std::to_string(int(c.cell.x)) + "," +
               std::to_string(int(c.cell.y)) + "," + std::to_string(int(c.cell.z)) + ") ";
    return out;
}

// The axles and joint of the 5 × 5 area at x 10-14, y 20-24, z 40 with the
// head under (12, 22).
Cells axlesOfTheArea() {
    return {{Part::AxelX, {10, 22, 40}}, {Part::AxelX, {11, 22, 40}}, {Part::AxelX, {13, 22, 40}},
            {Part::AxelX, {14, 22, 40}}, {Part::AxelY, {12, 20, 40}}, {Part::AxelY, {12, 21, 40}},
            {Part::AxelY, {12, 23, 40}}, {Part::AxelY, {12, 24, 40}}, {Part::Joint, {12, 22, 40}}};
}

// Pipe at (12, 22, z) for z from `from` below `to`, after the given cells.
Cells withPipe(Cells cells, int from, int to) {
    for (int z = from; z < to; ++z) cells.push_back({Part::Pipe, {12, 22, z}});
    return cells;
}

TEST(MiningRigEntityDrawing, CellsDrawnForWorkAreasHeadsAndViewBoxes) {
    using Area = MiningRigEntity::Area;
    const Area area{10, 20, 40, 15, 25, 41};
    constexpr int lo = INT32_MIN, hi = INT32_MAX;
    struct Row {
        const char* name;
        Area area;
        Position head;
        Area view;
        Cells expected;
    };
    const Row rows[] = {
        {"a view over the area and the shaft: axles, joint and the pipe from the view's floor",
         area, {12, 22, 30}, {0, 16, 32, 32, 48, 48}, withPipe(axlesOfTheArea(), 32, 40)},
        {"the laser just above the head, the pipe up to below the axles",
         area, {12, 22, 36}, {0, 16, 32, 32, 48, 48},
         withPipe([] { Cells c = axlesOfTheArea(); c.push_back({Part::Laser, {12, 22, 37}}); return c; }(), 38, 40)},
        {"a view below the area: no axles, only the laser inside the view",
         area, {12, 22, 30}, {0, 16, 16, 32, 48, 32}, {{Part::Laser, {12, 22, 31}}}},
        {"a view beside the area at its height: no axles, the pipe within the view's heights",
         area, {12, 22, 30}, {100, 16, 32, 132, 48, 48}, withPipe({}, 32, 40)},
        {"a view that only touches the area's top face draws no axles",
         area, {12, 22, 39}, {0, 16, 41, 32, 48, 57}, {}},
        {"the head just below the axles: nothing between them",
         area, {12, 22, 39}, {0, 16, 32, 32, 48, 48}, axlesOfTheArea()},
        {"a head beside the area's rows: every axle cell and the joint outside it",
         area, {9, 26, 39}, {0, 16, 32, 32, 48, 48},
         {{Part::AxelX, {10, 26, 40}}, {Part::AxelX, {11, 26, 40}}, {Part::AxelX, {12, 26, 40}},
          {Part::AxelX, {13, 26, 40}}, {Part::AxelX, {14, 26, 40}}, {Part::AxelY, {9, 20, 40}},
          {Part::AxelY, {9, 21, 40}}, {Part::AxelY, {9, 22, 40}}, {Part::AxelY, {9, 23, 40}},
          {Part::AxelY, {9, 24, 40}}, {Part::Joint, {9, 26, 40}}}},
        {"a shaft across the bottom edge of the coordinates is drawn through it",
         {10, 20, lo + 2, 15, 25, lo + 3}, {12, 22, hi - 1}, {100, 16, hi - 15, 132, 48, lo + 17},
         {{Part::Laser, {12, 22, hi}}, {Part::Pipe, {12, 22, lo}}, {Part::Pipe, {12, 22, lo + 1}}}},
        {"an area wider than any rig's draws nothing",
         {lo, 20, 40, hi, 25, 41}, {12, 22, 30}, {0, 16, 32, 32, 48, 48}, {}},
        {"a head far below a tall view: the pipe stays within the view",
         area, {12, 22, lo}, {0, 16, 0, 32, 48, 48}, withPipe(axlesOfTheArea(), 0, 40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Cells cells;
        MiningRigEntity::collectDrawnCells(row.area, row.head, row.view, cells);
        EXPECT_EQ(cells, row.expected) << describeCells(cells) << "\nexpected " << describeCells(row.expected);
    }
}

} // namespace mining_rig_entity_test
