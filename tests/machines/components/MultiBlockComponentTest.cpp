/*
 * Checks a controller whose structure is a list of element positions plus connectors on its
 * casing. Elements come either from addElement, followed by persistStructChunks, or from a saved
 * state, which takes the chunk handles by itself; both ways must end with the same elements and
 * the same number of handles. The handles cover the box around the elements, measured on
 * coordinates that wrap around. Further tests cover connector geometry, turning with the
 * controller, the refusal to break elements, clean-up on removal and the reset after unusable
 * states.
 */
#include "machines/components/MultiBlockComponent.h"

#include <gtest/gtest.h>

#include <limits>

#include "World/LocalWorld.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"
#include "support/LogCapture.h"
#include "support/MachineFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::MachineWorld;
using testutil::TestMachine;
using Position = Machine::Position;
using Type = MultiBlockComponent::CasingConnectorType;

class MultiBlockComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    void TearDown() override { world.reset(); }

    // Elements are world positions, not offsets from the controller. An empty list gives a
    // controller without a structure, ready to read a state.
    std::shared_ptr<TestMachine> make(const Position& at, const std::vector<Position>& elements) {
        auto machine = std::make_shared<TestMachine>(*world, at);
        MultiBlockComponent& multiBlock = machine->attach<MultiBlockComponent>();
        for (const Position& element : elements) multiBlock.addElement(element);
        return machine;
    }

    testutil::LogCapture log;
    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// The structure's box decides how many chunks are held: one per chunk the
// box of the elements touches.
TEST_F(MultiBlockComponentTest, HoldsEveryChunkOfTheStructure) {
    struct Case {
        const char* what;
        std::vector<Position> elements;
        size_t handles;
    };
    // Chunks are 16 cells wide, so x from 14 to 17 touches chunks 0 and 1. The last row has
    // elements in only two chunks, but their box spans -1 to 0 in both x and z, which makes 2 * 2
    // = 4.
    const Case cases[] = {
        {"inside one chunk", {{1, 1, 1}, {3, 2, 1}}, 1},
        {"x from 14 to 17", {{14, 3, 3}, {17, 3, 3}, {15, 4, 3}}, 2},
        {"across four chunks", {{14, 14, 3}, {17, 17, 3}, {15, 16, 3}}, 4},
        {"below zero", {{-1, 0, 0}, {0, 0, -1}}, 4},
    };
    for (const Case& c : cases) {
        auto machine = make(c.elements.front(), c.elements);
        MultiBlockComponent& multiBlock = machine->getComponent<MultiBlockComponent>();
        multiBlock.persistStructChunks();
        EXPECT_EQ(multiBlock.getNumStructChunkHandles(), c.handles) << c.what;
        // No test attaches the chunk monitor itself; it must come with the multi-block component.
        EXPECT_TRUE(machine->hasComponent<ChunkMonitorComponent>()) << c.what;
    }
}

// Near the wrap-around edge of the coordinates a structure is one small box
// like any other: at the edge and across it, placing and loading hold the
// chunks of its elements, and loading keeps the structure.
TEST_F(MultiBlockComponentTest, StructuresAtTheWrapEdge) {
    // On the wrapping coordinates these two are neighbours: one step past top is bottom.
    constexpr int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        std::vector<Position> elements;
        size_t handles;
    };
    // The cells top - 15 to top fill exactly the last chunk, hence 1. In the last row the short
    // way round runs from top - 20 to bottom + 20, 42 cells: two chunks before the edge and two
    // after it. Taken as plain numbers, the same two positions would span nearly the whole range.
    const Case cases[] = {
        {"at the edge", {{top - 15, 3, 3}, {top, 3, 3}}, 1},
        {"across the edge in x", {{top - 1, 3, 3}, {bottom + 1, 3, 3}, {top, 4, 3}}, 2},
        {"across the edge in y and z", {{3, top, bottom}, {3, bottom, top}, {3, top, top}}, 4},
        {"x from the edge's far side back across it", {{bottom + 20, 3, 3}, {top - 20, 3, 3}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto placed = make(c.elements.front(), c.elements);
        MultiBlockComponent& multiBlock = placed->getComponent<MultiBlockComponent>();
        multiBlock.persistStructChunks();
        EXPECT_EQ(multiBlock.getNumStructChunkHandles(), c.handles);
        // The count alone could be right for the wrong chunks, so each element's own chunk is
        // looked up as well.
        for (const Position& element : c.elements) EXPECT_NE(world->getChunk(element), nullptr) << element;

        std::vector<uint8_t> state;
        multiBlock.serializeState(state);
        auto loaded = make(c.elements.front(), {});
        MultiBlockComponent& back = loaded->getComponent<MultiBlockComponent>();
        // No persistStructChunks call follows, because reading the state has to take the handles
        // itself.
        back.deserializeState(state.data(), state.size());
        EXPECT_EQ(back.getStructElements(), multiBlock.getStructElements());
        EXPECT_EQ(back.getNumStructChunkHandles(), c.handles);
    }
    // A logged line here would mean that one of these structures was taken for a damaged one.
    EXPECT_TRUE(log.with("multi-block").empty());
}

// The first connector of a kind serves; removing a connector takes the
// first at its offset; geometry of the cell outside a connector.
TEST_F(MultiBlockComponentTest, Connectors) {
    auto machine = make({10, 20, 30}, {{11, 20, 30}});
    MultiBlockComponent& multiBlock = machine->getComponent<MultiBlockComponent>();
    // An offset from the controller at (10, 20, 30) and the side it faces. The cell outside is one
    // further along that side: 10 + 1 + 1 = 12 in x, and seen from there the connector is to the
    // West.
    multiBlock.onConnectorAdded(Type::ElectricInput, 1, 0, 0, Side::East);
    multiBlock.onConnectorAdded(Type::ElectricInput, -2, 0, 1, Side::Top);
    multiBlock.onConnectorAdded(Type::Data, 0, 1, 0, Side::North);
    // Both are filled in by getCasingConnector; the starting values carry no meaning.
    glm::ivec3 cell(0);
    Side face(0);
    ASSERT_TRUE(multiBlock.getCasingConnector(Type::ElectricInput, cell, face));
    EXPECT_EQ(cell, glm::ivec3(12, 20, 30));
    EXPECT_EQ(face, Side::West);
    EXPECT_NE(multiBlock.getEnergyInput(), nullptr);
    EXPECT_NE(multiBlock.getDataLink(), nullptr);
    EXPECT_EQ(multiBlock.getFluidInput(), nullptr);
    EXPECT_FALSE(multiBlock.getCasingConnector(Type::FluidInput, cell, face));

    // The casing face set back to plain.
    multiBlock.onConnectorRemoved(0, 1, 0);
    EXPECT_EQ(multiBlock.getDataLink(), nullptr);
    // With the first electric input gone the second one serves: (10 - 2, 20, 30 + 1) and one up
    // for Top gives (8, 20, 32), with Bottom as the face.
    multiBlock.onConnectorRemoved(1, 0, 0);
    ASSERT_TRUE(multiBlock.getCasingConnector(Type::ElectricInput, cell, face));
    EXPECT_EQ(cell, glm::ivec3(8, 20, 32));
    EXPECT_EQ(face, Side::Bottom);
}

// Structure offsets turn with the controller's orientation; height never
// turns and the machine's position is not added.
TEST_F(MultiBlockComponentTest, CasingRelativePositions) {
    const Position at(5, 5, 5);
    struct Case {
        uint8_t meta;
        glm::ivec3 relative, world;
    };
    // A straight-up offset is the same for all orientations. For (1, 2, 0), meta 1 gives (y, -x) =
    // (2, -1), meta 2 gives (-x, -y) and meta 3 gives (-y, x) = (-2, 1). Meta 7 turns like 3, so
    // the bit above the lowest two must not affect the turn.
    const Case cases[] = {
        {0, {0, 0, 5}, {0, 0, 5}}, {1, {0, 0, 5}, {0, 0, 5}}, {2, {0, 0, 5}, {0, 0, 5}}, {3, {0, 0, 5}, {0, 0, 5}},
        {0, {1, 2, 0}, {1, 2, 0}}, {1, {1, 2, 0}, {2, -1, 0}}, {2, {1, 2, 0}, {-1, -2, 0}},
        {3, {1, 2, 0}, {-2, 1, 0}}, {7, {1, 2, 0}, {-2, 1, 0}},
    };
    for (const Case& c : cases) {
        ChunkHandle chunk = world->readyChunk(at);
        // The orientation is read from the meta of the block at the controller's position, so it
        // has to be in the chunk before the offset is asked for. In the chunk at the origin, local
        // and world coordinates are the same.
        std::shared_ptr<Chunk>(chunk)->setBlockAndMeta({5, 5, 5}, 0, c.meta);
        auto machine = make(at, {{6, 5, 5}});
        EXPECT_EQ(machine->getComponent<MultiBlockComponent>().getCasingRelativePos(c.relative), c.world)
            << int(c.meta);
    }
}

// While the machine stands its elements cannot be broken; other cells and
// the controller's own block can.
TEST_F(MultiBlockComponentTest, ElementsRefuseBreaking) {
    auto machine = make({0, 0, 0}, {{1, 0, 0}, {1, 1, 0}});
    // The question goes to the monitor, since the multi-block component makes its refusal known
    // through it.
    ChunkMonitorComponent& monitor = machine->getComponent<ChunkMonitorComponent>();
    EXPECT_FALSE(monitor.canBreak({1, 0, 0}));
    EXPECT_FALSE(monitor.canBreak({1, 1, 0}));
    EXPECT_TRUE(monitor.canBreak({0, 0, 0}));
    EXPECT_TRUE(monitor.canBreak({2, 0, 0}));
}

// The state round-trips; removal clears every element's anchor and marks its
// chunk for saving.
TEST_F(MultiBlockComponentTest, StateAndRemoval) {
    ChunkHandle a = world->readyChunk({0, 0, 0}), b = world->readyChunk({16, 0, 0});
    // The controller at x = 15 is the last cell of the first chunk, with one element on each side
    // of the chunk border, so removal has to reach into both chunks.
    auto machine = make({15, 0, 0}, {{14, 0, 0}, {16, 0, 0}});
    MultiBlockComponent& multiBlock = machine->getComponent<MultiBlockComponent>();
    multiBlock.onConnectorAdded(Type::FluidOutput, -1, 2, -3, Side::South);
    std::vector<uint8_t> state;
    multiBlock.serializeState(state);
    // A four-byte connector count, then the connector: its type in one byte, the offset as three
    // signed bytes (-1 is 0xFF, -3 is 0xFD) and its side in four. After that come a four-byte
    // element count and three four-byte coordinates per element, in the order the elements were
    // added.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 5, 0xFF, 2, 0xFD, 2, 0, 0, 0, 2, 0, 0, 0,
                                           14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(state, expected);

    auto back = make({15, 0, 0}, {});
    MultiBlockComponent& loaded = back->getComponent<MultiBlockComponent>();
    loaded.deserializeState(state.data(), state.size());
    EXPECT_EQ(loaded.getCasingConnectors(), multiBlock.getCasingConnectors());
    EXPECT_EQ(loaded.getStructElements(), multiBlock.getStructElements());
    EXPECT_EQ(loaded.getNumStructChunkHandles(), 2u);
    EXPECT_TRUE(loaded.isReady());

    std::shared_ptr<Chunk> left = a, right = b;
    left->setAnchor({14, 0, 0}, {15, 0, 0});
    // Anchors are set by cell within the chunk: world x = 16 is cell 0 of the second chunk. The
    // value is the controller's position.
    right->setAnchor({0, 0, 0}, {15, 0, 0});
    // Cleared here so that a set flag at the end can only come from the removal.
    left->setNeedsSaving(false);
    right->setNeedsSaving(false);
    // The loaded machine is the one removed, so the clean-up works from elements that came out of
    // the state.
    back->onRemoving();
    EXPECT_FALSE(left->getAnchor({14, 0, 0}));
    EXPECT_FALSE(right->getAnchor({0, 0, 0}));
    EXPECT_TRUE(left->getNeedsSaving());
    EXPECT_TRUE(right->getNeedsSaving());
}

// Damaged entries never end the process: a structure without elements, or
// elements too far apart to be one structure, leave the machine without a
// structure (reset), logged.
TEST_F(MultiBlockComponentTest, DamagedEntriesReset) {
    world->readyChunk({0, 0, 0});
    const std::vector<uint8_t> noElements = {0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> farApart;  // two elements 2^30 apart
    // Writes the two lists in the order serializeState does. The empty connector list is valid, so
    // reading gets as far as the elements and it is their distance that is refused.
    serializeInto(farApart, std::vector<MultiBlockComponent::CasingConnector>{},
                  std::vector<glm::ivec3>{{0, 0, 0}, {0, 1 << 30, 0}});
    std::vector<uint8_t> farAcrossTheEdge;  // 116 apart across the wrap-around edge
    // The distance is 15 + 1 + 100 = 116. StructuresAtTheWrapEdge accepts 41 across the same edge,
    // so it is the size that is refused here and not the crossing.
    serializeInto(farAcrossTheEdge, std::vector<MultiBlockComponent::CasingConnector>{},
                  std::vector<glm::ivec3>{{0, 0, std::numeric_limits<int>::max() - 15},
                                          {0, 0, std::numeric_limits<int>::min() + 100}});
    std::vector<uint8_t> halfTheRing;  // 2^31 apart: neither end is below the other
    serializeInto(halfTheRing, std::vector<MultiBlockComponent::CasingConnector>{},
                  std::vector<glm::ivec3>{{0, 0, 0}, {std::numeric_limits<int>::min(), 0, 0}});
    // Announces 3 connectors but ends after the first byte of the first one.
    const std::vector<uint8_t> cutConnectors = {3, 0, 0, 0, 1};
    for (const std::vector<uint8_t>* bytes : std::vector<const std::vector<uint8_t>*>{
             &noElements, &farApart, &farAcrossTheEdge, &halfTheRing, &cutConnectors}) {
        auto machine = make({0, 0, 0}, {});
        MultiBlockComponent& multiBlock = machine->getComponent<MultiBlockComponent>();
        multiBlock.deserializeState(bytes->data(), bytes->size());
        EXPECT_TRUE(multiBlock.getStructElements().empty());
        EXPECT_EQ(multiBlock.getNumStructChunkHandles(), 0u);
        // Without a structure there are no chunks to wait for, so the machine must count as ready.
        EXPECT_TRUE(machine->isReady());
    }
    // One line for each of the five entries, counted after the loop: an entry that fails silently
    // or logs twice changes the sum.
    EXPECT_EQ(log.with("multi-block").size(), 5u);
}

} // namespace
