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
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"

namespace {

constexpr RGBABytes green{0, 200, 0, 255};

void loadSprites(SpriteBlock& block) {
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8));
    block.loadBlockSprites(atlas, icon, iconSprite);
}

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
        loadSprites(*block);
        EXPECT_EQ(block->getCollisionSprites().at(0)->frames.at(0).colorMap.at(4, 4, 4), green);
    }

    // The chain draws from its texture and box, whatever scripts there are.
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("spritegen/chain.lua", "error('no script is chosen for the chain')");
    Chain chain("main:chain");
    loadSprites(chain);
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
        loadSprites(*block);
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
    loadSprites(pillar);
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
