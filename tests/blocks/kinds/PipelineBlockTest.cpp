/*
 * Tests the blocks that join their neighbours through six meta bits, one for each side: the
 * textures derived from the bits, the bits set as neighbours come and go, and the collision boxes
 * built from them. The sprite test needs no world, since it calls a static function. The others
 * share a fixture that registers one block of each kind under test names, then place blocks in a
 * loaded world and read the meta back.
 */
#include "blocks/kinds/PipelineBlock.h"

#include <gtest/gtest.h>

#include "blocks/kinds/Casing.h"
#include "blocks/kinds/DataCable.h"
#include "blocks/kinds/FluidPipe.h"
#include "blocks/kinds/Wire.h"
#include "core/Log.h"
#include "support/BlockWorld.h"
#include "support/TestUtil.h"

namespace {

using Position = Block::Position;

// State names are the six bits Top first; each face's look follows the joined faces.
TEST(PipelineBlockSpritesTest, StatesNameTheirBitsAndFaceLooks) {
    // Six independent bits give 2^6 = 64 states, and a state's index is its meta.
    const auto states = PipelineBlock::makeSprites("dataCable/$+", 3);
    ASSERT_EQ(states.size(), 64u);
    struct Case {
        int meta;
        const char* name;
        std::array<const char*, 6> looks;
    };
    // Bits on a single axis turn both faces of that axis into tips, even the unjoined one, and
    // give the other four that axis's look: meta 1 and meta 3 look the same. Bits on several axes
    // make tips of the joined faces only: 5 = 1 + 4 joins sides 0 and 2, and the other four are
    // "connected", as are all six at meta 0.
    const std::vector<Case> cases = {
        {0, "000000", {"connected", "connected", "connected", "connected", "connected", "connected"}},
        {1, "000001", {"tip", "tip", "xonly", "xonly", "xonly", "xonly"}},
        {3, "000011", {"tip", "tip", "xonly", "xonly", "xonly", "xonly"}},
        {12, "001100", {"yonly", "yonly", "tip", "tip", "yonly", "yonly"}},
        {16, "010000", {"zonly", "zonly", "zonly", "zonly", "tip", "tip"}},
        {5, "000101", {"tip", "connected", "tip", "connected", "connected", "connected"}},
        {63, "111111", {"tip", "tip", "tip", "tip", "tip", "tip"}},
    };
    for (const Case& c : cases) {
        const auto& state = states[c.meta];
        EXPECT_EQ(state.name, c.name) << c.meta;
        // The looks are listed by side number, and "$+" becomes the side's name, a slash and the
        // look.
        for (Side side : Side::all)
            EXPECT_EQ(state.faceTextures[side.asNumber()], std::string("dataCable/") + side.name() + "/" +
                                                               c.looks[side.asNumber()])
                << c.meta << " " << side.name();
    }
    // Patterns without "$+" name themselves on every face.
    const auto wire = PipelineBlock::makeSprites("copperWire", 3);
    // State 5 gives a cable two different looks, so it would show a texture that wrongly varied by
    // face.
    for (const std::string& texture : wire[5].faceTextures) EXPECT_EQ(texture, "copperWire");
}

class PipelineBlockTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        blockRegistry.registerBlock<Wire>("test:copperWire", "Copper wire", "copperWire");
        blockRegistry.registerBlock<FluidPipe>("test:fluidPipe");
        blockRegistry.registerBlock<DataCable>("test:dataCable", "Data cable");
        blockRegistry.registerBlock<Casing>("test:tinCasing", "Tin Casing", "tin");
        world = std::make_unique<testutil::BlockWorld>(dir.file("world"), testutil::groundOf("test:rock"));
        ASSERT_TRUE(world->load({0, 0, -16}, {15, 15, 15}));
    }
    void TearDown() override { world.reset(); }

    // Members are destroyed in reverse order, so the directory and the catalogue outlive the world
    // that uses them.
    testutil::TempDir dir;
    testutil::ScopedCatalogue catalogue;
    std::unique_ptr<testutil::BlockWorld> world;
};

// Connectors set their bits when placed and when a neighbour changes; a
// lone connector collides with its core only.
TEST_F(PipelineBlockTest, ConnectorsJoinTheirOwnKind) {
    struct Case {
        const char* what;
        std::string first, second;
        bool joined;
    };
    const std::vector<Case> cases = {
        {"two wires", "test:copperWire", "test:copperWire", true},
        {"two pipes", "test:fluidPipe", "test:fluidPipe", true},
        {"two cables", "test:dataCable", "test:dataCable", true},
        {"a pipe and a cable", "test:fluidPipe", "test:dataCable", false},
        {"a wire and a pipe", "test:copperWire", "test:fluidPipe", false},
    };
    int y = 1;
    for (const Case& c : cases) {
        const Position a{4, y, 0}, b{5, y, 0};
        // The first block of each pair is left standing, so the rows are two apart (y = 1, 3, 5,
        // 7, 9) to keep it from joining the next pair.
        y += 2;
        ASSERT_TRUE(world->setBlockAt(a, c.first, 0, true));
        EXPECT_EQ(world->metaAt(a), 0) << c.what;
        ASSERT_TRUE(world->setBlockAt(b, c.second, 0, true));
        // The second block is one step along x, so the first sees it to the East and is itself
        // seen to the West. Both ends must agree, or a connection would show on one side only.
        EXPECT_EQ(world->metaAt(a), c.joined ? Side::East.mask() : 0) << c.what;
        EXPECT_EQ(world->metaAt(b), c.joined ? Side::West.mask() : 0) << c.what;
        // Taking the second block away must clear the first one's bit again, in the mixed pairs
        // leaving it at 0.
        ASSERT_TRUE(world->setBlockAt(b, "main:air", 0, true));
        EXPECT_EQ(world->metaAt(a), 0) << c.what;
    }
}

// A wire joins a casing only while its connector is electric and faces the wire.
TEST_F(PipelineBlockTest, WiresJoinElectricCasingConnectorsFacingThem) {
    const Position wire{4, 4, 0}, casing{5, 4, 0};
    struct Case {
        int kind;
        Side face;
        bool joined;
    };
    // The casing stands to the East of the wire, so West is the face that touches it. Kinds 1 and
    // 2 join there; kind 1 turned away and kinds 0, 3 and 4 do not. The joined cases come first,
    // so the third one also proves that the wire drops a bit it already had.
    const std::vector<Case> cases = {
        {1, Side::West, true}, {2, Side::West, true}, {1, Side::East, false},
        {0, Side::West, false}, {3, Side::West, false}, {4, Side::West, false},
    };
    ASSERT_TRUE(world->setBlockAt(wire, "test:copperWire", 0, true));
    for (const Case& c : cases) {
        // The casing's meta holds the connector's kind in the low four bits and the number of its
        // face above them: kind 1 facing East, side 1, is 1 << 4 | 1 = 0x11.
        ASSERT_TRUE(world->setBlockAt(casing, "test:tinCasing", static_cast<uint8_t>(c.face.asNumber() << 4 | c.kind),
                                      true));
        EXPECT_EQ(world->metaAt(wire), c.joined ? Side::East.mask() : 0) << c.kind << " " << c.face.name();
    }
}

// The pipe's core spans 2/8 to 6/8 of the cell, the wire's and the cable's 3/8 to 5/8; arms reach the faces.
TEST_F(PipelineBlockTest, CollisionBoxesFollowTheBits) {
    struct Case {
        std::string block;
        int meta;
        std::vector<BoundingBox<double>> boxes;
    };
    // The core comes first and the arms follow by side number, as the boxes are compared by index.
    // Meta 1 | 32 joins West and Top: one arm fills x from 0 to 0.375, the other z from 0.625 to
    // 1.
    const std::vector<Case> cases = {
        {"test:fluidPipe", 0, {{0.25, 0.25, 0.25, 0.75, 0.75, 0.75}}},
        {"test:copperWire", 0, {{0.375, 0.375, 0.375, 0.625, 0.625, 0.625}}},
        {"test:dataCable", 1 | 32,
         {{0.375, 0.375, 0.375, 0.625, 0.625, 0.625},
          {0, 0.375, 0.375, 0.375, 0.625, 0.625},
          {0.375, 0.375, 0.625, 0.625, 0.625, 1}}},
    };
    const Position p{4, 4, 4};
    for (const Case& c : cases) {
        // The bits are written directly and no connector is put beside the block, so the arms must
        // come from the meta alone.
        world->put(p, c.block, static_cast<uint8_t>(c.meta));
        std::vector<BoundingBox<fixed>> boxes;
        blockRegistry.getBlockByName(c.block).getCollisionBoxes(*world, p, boxes);
        // The loop below indexes the expected boxes by the actual count, so a mismatch has to end
        // the test here.
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.block;
        // Expected boxes are relative to the cell, so its position, 4 on every axis, is added: the
        // cable's West arm runs from x = 4 to 4.375. Eighths are exact in binary, which allows a
        // comparison without tolerance.
        for (size_t k = 0; k < boxes.size(); ++k)
            EXPECT_EQ(BoundingBox<double>(boxes[k]), BoundingBox<double>(c.boxes[k].minX + 4, c.boxes[k].minY + 4,
                                                                         c.boxes[k].minZ + 4, c.boxes[k].maxX + 4,
                                                                         c.boxes[k].maxY + 4, c.boxes[k].maxZ + 4))
                << c.block << " " << k;
    }
}

} // namespace
