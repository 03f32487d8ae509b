#include <gtest/gtest.h>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/Torch.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "core/Log.h"
#include "support/KindWorld.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace {

// Voxel-sized probes of each state's mask: the stick leans from the wall it
// is fixed to up to the head at the centre; the upright one stands on the
// floor.
TEST(TorchTest, StatesLeanFromTheirSupport) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    Torch torch("main:torch");
    testutil::loadSprites(torch);

    ASSERT_EQ(torch.getStateNames(),
              (std::vector<std::string>{"attachedWest", "attachedEast", "attachedSouth", "attachedNorth", "upright"}));
    struct Case {
        uint8_t meta;
        glm::ivec3 solid[3]; // at the support, mid-stick, in the head
        glm::ivec3 empty;    // where another state's stick would be
    };
    const Case cases[] = {
        {0, {{0, 3, 1}, {2, 4, 3}, {4, 4, 6}}, {7, 4, 1}},
        {1, {{7, 3, 1}, {5, 4, 3}, {4, 4, 6}}, {0, 4, 1}},
        {2, {{3, 0, 1}, {4, 2, 3}, {4, 4, 6}}, {4, 7, 1}},
        {3, {{3, 7, 1}, {4, 5, 3}, {4, 4, 6}}, {4, 0, 1}},
        {4, {{3, 3, 0}, {4, 4, 3}, {4, 4, 6}}, {0, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.meta));
        const VoxelSprite& mask = torch.getCollisionSprites().at(c.meta)->collisionMask;
        for (glm::ivec3 v : c.solid) EXPECT_NE(mask.at(v.x, v.y, v.z).a, 0) << v.x << v.y << v.z;
        EXPECT_EQ(mask.at(c.empty.x, c.empty.y, c.empty.z).a, 0);
        EXPECT_EQ(mask.at(4, 4, 7).a, 0) << "the head ends at seven eighths";
        EXPECT_EQ(torch.getLightColor(c.meta), glm::vec3(0.24f, 0.18f, 0.0f));
        EXPECT_EQ(torch.getLightVariance(c.meta), 0.039f);
    }
}

} // namespace

namespace {

using Position = Block::Position;
using testutil::KindWorld;


class TorchWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testutil::KindCatalogue::ensure<Torch>("main:torch");
        world = std::make_unique<KindWorld>(dir.file("torches.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
};

// A torch takes the attachment side as its meta: four walls and the floor,
// never a ceiling.
TEST_F(TorchWorldTest, Attachment) {
    for (Side side : Side::all) {
        SCOPED_TRACE(side.name());
        Position at(-10 + 3 * side.asNumber(), 0, 3);
        bool placed = side != Side::Top;
        EXPECT_EQ(world->place(at, "main:torch", side), placed);
        EXPECT_EQ(world->nameAt(at), placed ? "main:torch" : "main:air");
        if (placed) {
            EXPECT_EQ(world->metaAt(at), side.asNumber());
        }
    }
}

// A torch falls, dropping itself, only when the block it is attached to
// turns into air; any other change, and changes of other neighbours, leave
// it standing.
TEST_F(TorchWorldTest, Support) {
    struct Case {
        Side attached;
        Side changed;
        const char* newBlock;
        bool falls;
    };
    const Case cases[] = {
        {Side::West, Side::West, "main:air", true},
        {Side::West, Side::West, "main:waterBlock", false},
        {Side::West, Side::West, "main:stoneMarble", false},
        {Side::West, Side::East, "main:air", false},
        {Side::South, Side::South, "main:air", true},
        {Side::North, Side::North, "main:air", true},
        {Side::East, Side::Bottom, "main:air", false},
        {Side::Bottom, Side::Bottom, "main:air", true},
        {Side::Bottom, Side::Bottom, "main:waterBlock", false},
        {Side::Bottom, Side::Top, "main:air", false},
        {Side::Bottom, Side::North, "main:air", false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(formatString("attached $+, $+ becomes $+", c.attached.name(), c.changed.name(), c.newBlock));
        Position at(-14 + 3 * (i % 9), 4 + 4 * (i / 9), 4);
        ++i;
        for (Side side : Side::all) world->set(at + side.out(), "main:stone");
        ASSERT_TRUE(world->place(at, "main:torch", c.attached));
        world->set(at + c.changed.out(), c.newBlock);
        EXPECT_EQ(world->nameAt(at), c.falls ? "main:air" : "main:torch");
        std::vector<ItemStack> drops = world->takeDrops();
        ASSERT_EQ(drops.size(), c.falls ? 1u : 0u);
        if (c.falls) {
            EXPECT_EQ(drops[0].getBlock(), &blockRegistry.getBlockByName("main:torch"));
        }
    }
}

} // namespace
