#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/Bricks.h"
#include "blocks/kinds/Chain.h"
#include "blocks/kinds/EngravedBlock.h"
#include "blocks/kinds/Glass.h"
#include "blocks/kinds/Pillar.h"
#include "blocks/kinds/UniformBlock.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/KindWorld.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace {

// The colour the test scripts paint.
constexpr RGBABytes scriptGreen{0, 200, 0, 255};

// Each kind draws through its shared script and hands it its parameter: the
// script paints the first state green only when the global holds the value
// it expects.
TEST(DecorativeBlocksTest, ScriptsAndTheirGlobals) {
    struct Case {
        std::function<std::unique_ptr<SpriteBlock>()> make;
        const char* script;
        const char* global; // empty: none
        const char* value;
        const char* state;
    };
    const std::vector<Case> cases = {
        {[] { return std::make_unique<UniformBlock>("main:stoneMarble", "Marble", 40, "marble"); }, "uniformBlock.lua",
         "UNIFORM_MATERIAL_NAME", "marble", "default"},
        {[] { return std::make_unique<EngravedBlock>("main:stoneMarbleEngraved", "Engraved Marble", 40, "marble"); },
         "engravedBlock.lua", "MATERIAL_NAME", "marble", "default"},
        {[] { return std::make_unique<Pillar>("main:stoneMarblePillar", "Marble Pillar", 40, "marble"); }, "pillar.lua",
         "PILLAR_VARIANT_NAME", "marble", "pillarTopendBottomend"},
        {[] { return std::make_unique<Glass>("main:glass", "Glass", "glass"); }, "glass.lua", "", "", "default"},
        {[] { return std::make_unique<Bricks>("main:redBricks", "Red Bricks", 200, "redBricks"); }, "dyedBricks.lua", "",
         "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testutil::AssetFixture tree;
        testutil::LogCapture log;
        std::string paint = formatString("local c = vsp_new(8, 8, 8) vsp_fill(c, color_from_rgba(0, 200, 0, 255)) "
                                         "export_frame('$+', {colormap = c})",
                                         c.state);
        std::string condition = std::string(c.global).empty() ? "true" : formatString("$+ == '$+'", c.global, c.value);
        tree.text(std::string("spritegen/") + c.script, formatString("if $+ then $+ end\n", condition, paint));
        std::unique_ptr<SpriteBlock> block = c.make();
        testutil::loadSprites(*block);
        EXPECT_EQ(block->getCollisionSprites().at(0)->frames.at(0).colorMap.at(4, 4, 4), scriptGreen);
    }

    // The chain draws from its texture and box, whatever scripts there are.
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("spritegen/chain.lua", "error('no script is chosen for the chain')");
    Chain chain("main:chain");
    testutil::loadSprites(chain);
    EXPECT_EQ(chain.getStateBoxes(0), (std::vector<BoundingBox<double>>{{0.25, 0.25, 0, 0.75, 0.75, 1}}));
    EXPECT_TRUE(chain.canManuallyDig());
}

// Bricks always count as fully opaque, glass never, whatever their sprites.
TEST(DecorativeBlocksTest, OpacityAndDigging) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.png("blocktex/clear.png", 8, 8, {"#"});
    tree.png("blocktex/solid.png", 8, 8, std::vector<std::string>(8, "########"));
    Bricks clearBricks("main:clearBricks", "Clear Bricks", 200, "clear");
    Glass solidGlass("main:solidGlass", "Solid Glass", "solid");
    UniformBlock clearStone("main:clearStone", "Clear Stone", 40, "clear");
    for (SpriteBlock* block : {static_cast<SpriteBlock*>(&clearBricks), static_cast<SpriteBlock*>(&solidGlass),
                               static_cast<SpriteBlock*>(&clearStone)})
        testutil::loadSprites(*block);
    EXPECT_TRUE(clearBricks.isFullyOpaque());
    EXPECT_FALSE(solidGlass.isFullyOpaque());
    EXPECT_FALSE(clearStone.isFullyOpaque()) << "the others take their sprites' answer";
    EXPECT_FALSE(clearBricks.canManuallyDig());
    EXPECT_TRUE(solidGlass.canManuallyDig());
    EXPECT_FALSE(clearStone.canManuallyDig());
    EXPECT_EQ(solidGlass.getHardness(), 15) << "the default";
}

// The brick states are the join bits; the pillar's states draw their ends
// where the column ends.
TEST(DecorativeBlocksTest, JoinStates) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    Bricks bricks("main:bricks", "Bricks", 200, "bricks");
    ASSERT_EQ(bricks.getStateNames().size(), 16u);
    for (int meta = 0; meta < 16; ++meta) EXPECT_EQ(bricks.getStateNames()[meta], std::to_string(meta));

    Pillar pillar("main:stonePillar", "Stone Pillar", 150, "stone");
    testutil::loadSprites(pillar);
    struct Case {
        const char* state;
        bool topEnd, bottomEnd;
    };
    const Case cases[] = {
        {"pillarTopendBottomend", true, true}, {"pillarTopend", true, false},
        {"pillarBottomend", false, true}, {"pillar", false, false},
    };
    for (uint8_t meta = 0; meta < 4; ++meta) {
        SCOPED_TRACE(int(meta));
        EXPECT_EQ(pillar.getStateNames()[meta], cases[meta].state);
        const VoxelSprite& mask = pillar.getCollisionSprites().at(meta)->collisionMask;
        auto solid = [&](int x, int y, int z) { return mask.at(x, y, z).a != 0; };
        EXPECT_TRUE(solid(2, 2, 4) && solid(5, 5, 0) && solid(5, 5, 7)) << "the shaft";
        EXPECT_FALSE(solid(1, 1, 4));
        EXPECT_EQ(solid(0, 0, 7), cases[meta].topEnd);
        EXPECT_EQ(solid(1, 6, 6), cases[meta].topEnd);
        EXPECT_FALSE(solid(0, 0, 6));
        EXPECT_EQ(solid(7, 7, 0), cases[meta].bottomEnd);
        EXPECT_EQ(solid(6, 1, 1), cases[meta].bottomEnd);
        EXPECT_FALSE(solid(7, 7, 1));
    }
}

} // namespace

namespace {

using Position = Block::Position;
using testutil::KindWorld;


class JoiningTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testutil::KindCatalogue::ensure<Bricks>("main:bricks", "Bricks", 200, "bricks");
        testutil::KindCatalogue::ensure<Glass>("main:glass", "Glass", "glass");
        testutil::KindCatalogue::ensure<Pillar>("main:stonePillar", "Stone Pillar", 150, "stone");
        testutil::KindCatalogue::ensure<Pillar>("main:stoneMarblePillar", "Marble Pillar", 40, "marble");
        // Glass is never fully opaque, stone always (its missing texture fills it).
        KindWorld::loadSprites(blockRegistry.getBlockByName("main:stone"));
        world = std::make_unique<KindWorld>(dir.file("joins.kelmorvane"));
        ASSERT_TRUE(world->isReady());
    }
    void TearDown() override { world.reset(); }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
};

// A brick's meta holds which horizontal neighbours are fully opaque, from
// its placement on and as they change; vertical neighbours play no part.
TEST_F(JoiningTest, BricksJoinOpaqueHorizontalNeighbours) {
    struct Case {
        const char* description;
        std::vector<std::pair<Position, const char*>> before; // set before the brick, relative to it
        std::vector<std::pair<Position, const char*>> after;  // set after it
        int meta;
    };
    const Case cases[] = {
        {"in the open", {}, {}, 0},
        {"stone placed east", {}, {{{1, 0, 0}, "main:stone"}}, 2},
        {"glass placed east", {}, {{{1, 0, 0}, "main:glass"}}, 0},
        {"stone west and south before", {{{-1, 0, 0}, "main:stone"}, {{0, -1, 0}, "main:stone"}}, {}, 5},
        {"every side, then north removed",
         {{{-1, 0, 0}, "main:stone"}, {{1, 0, 0}, "main:stone"}, {{0, -1, 0}, "main:stone"}, {{0, 1, 0}, "main:stone"}},
         {{{0, 1, 0}, "main:air"}}, 7},
        {"stone above and below", {}, {{{0, 0, 1}, "main:stone"}, {{0, 0, -1}, "main:stone"}}, 0},
        {"another brick west", {{{-1, 0, 0}, "main:bricks"}}, {}, 1},
    };
    int x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Position at(x, 0, 3);
        for (const auto& [offset, name] : c.before) world->set(at + offset, name);
        world->set(at, "main:bricks");
        for (const auto& [offset, name] : c.after) world->set(at + offset, name);
        EXPECT_EQ(world->metaAt(at), c.meta);
        x += 4;
    }
    // The brick to the west learnt of its new neighbour through the placement.
    EXPECT_EQ(world->metaAt(Position(12 - 1, 0, 3)), 2);
}

// A pillar joins only with the very same pillar type above and below.
TEST_F(JoiningTest, PillarsJoinTheSameTypeAboveAndBelow) {
    struct Case {
        const char* description;
        std::vector<const char*> column; // from the bottom, placed in this order
        std::vector<int> metas;
    };
    const Case cases[] = {
        {"single", {"main:stonePillar"}, {0}},
        {"three of a kind", {"main:stonePillar", "main:stonePillar", "main:stonePillar"}, {2, 3, 1}},
        {"stone on marble", {"main:stoneMarblePillar", "main:stonePillar"}, {0, 0}},
        {"on stone under glass", {"main:stone", "main:stonePillar", "main:glass"}, {0, 0, 0}},
    };
    int x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (size_t i = 0; i < c.column.size(); ++i) world->set(Position(x, 5, int(i)), c.column[i]);
        for (size_t i = 0; i < c.column.size(); ++i) EXPECT_EQ(world->metaAt(Position(x, 5, int(i))), c.metas[i]) << i;
        x += 3;
    }
    // Taking the middle out of a column of three leaves two single pillars.
    world->set(Position(-9, 5, 1), "main:air");
    EXPECT_EQ(world->metaAt(Position(-9, 5, 0)), 0);
    EXPECT_EQ(world->metaAt(Position(-9, 5, 2)), 0);
}

// Joining writes the meta without telling the neighbours.
TEST_F(JoiningTest, JoiningNotifiesNobody) {
    auto& listener = static_cast<testutil::ListeningBlock&>(blockRegistry.getBlockByName("test:listener"));
    for (const char* kind : {"main:bricks", "main:stonePillar"}) {
        SCOPED_TRACE(kind);
        Position at(0, -8, 3);
        world->set(at + Position(0, 1, 0), "test:listener");
        world->set(at, kind);
        listener.updates.clear();
        // The joining neighbour is placed where the listener is not next to it.
        bool brick = std::string(kind) == "main:bricks";
        world->set(brick ? at + Position(1, 0, 0) : at + Position(0, 0, 1), brick ? "main:stone" : kind);
        // The brick joins the stone and the listener, which is opaque too.
        EXPECT_EQ(world->metaAt(at), brick ? 2 | 8 : 2) << "joined";
        EXPECT_TRUE(listener.updates.empty());
        for (Position p : {at, at + Position(1, 0, 0), at + Position(0, 0, 1), at + Position(0, 1, 0)})
            world->set(p, "main:air");
        listener.updates.clear();
    }
}

} // namespace
