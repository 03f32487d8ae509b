#include <gtest/gtest.h>

#include "blocks/BasicBlock.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/Slab.h"
#include "blocks/kinds/Stairs.h"
#include "core/Bitmap.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"

namespace {

using Boxes = std::vector<BoundingBox<double>>;

void loadSprites(SpriteBlock& block) {
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8));
    block.loadBlockSprites(atlas, icon, iconSprite);
}

VoxelSprite uniformMap(RGBABytes color) {
    VoxelSprite map(glm::ivec3(8));
    map.fill(color);
    return map;
}

void writeVsp(const testutil::AssetFixture& tree, const std::string& name, const VoxelSprite& sprite) {
    std::vector<uint8_t> bytes;
    sprite.encodeVSP(bytes);
    tree.text(name, std::string(bytes.begin(), bytes.end()));
}

// A slab of a full block lies against the face of its meta, cut to the half
// touching it; "full" keeps the whole box.
TEST(SlabTest, StatesCutTheBaseToTheHalfOfTheirFace) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    BasicBlock base("main:marble", "Marble", 40, "marble");
    Slab slab("main:marbleSlab", base);
    loadSprites(base);
    loadSprites(slab);

    struct Case {
        const char* state;
        BoundingBox<double> box;
    };
    const Case cases[] = {
        {"filled0", {0, 0, 0, 0.5, 1, 1}}, {"filled1", {0.5, 0, 0, 1, 1, 1}}, {"filled2", {0, 0, 0, 1, 0.5, 1}},
        {"filled3", {0, 0.5, 0, 1, 1, 1}}, {"filled4", {0, 0, 0, 1, 1, 0.5}}, {"filled5", {0, 0, 0.5, 1, 1, 1}},
        {"full", {0, 0, 0, 1, 1, 1}},
    };
    ASSERT_EQ(slab.getStateNames().size(), 7u);
    for (uint8_t meta = 0; meta < 7; ++meta) {
        SCOPED_TRACE(int(meta));
        EXPECT_EQ(slab.getStateNames()[meta], cases[meta].state);
        EXPECT_EQ(slab.getStateBoxes(meta), Boxes{cases[meta].box});
    }
    EXPECT_EQ(slab.getDisplayName(), "Marble Slab");
    EXPECT_EQ(slab.getHardness(), 40);
    EXPECT_EQ(slab.getIconTexture(), "marble");
}

// Digging by hand: a slab answers as its base does, stairs never dig by hand.
TEST(SlabTest, DiggingByHandFollowsTheBaseForSlabsOnly) {
    for (bool byHand : {false, true}) {
        SCOPED_TRACE(byHand);
        BasicBlock base("main:planks", "Planks", 20, "planks");
        if (byHand) base.digManually(Sound::NONE);
        Slab slab("main:planksSlab", base);
        Stairs stairs("main:planksStairs", base);
        EXPECT_EQ(slab.canManuallyDig(), byHand);
        EXPECT_FALSE(stairs.canManuallyDig());
        EXPECT_EQ(stairs.getDisplayName(), "Planks Stairs");
        EXPECT_EQ(stairs.getHardness(), 20);
    }
}

// The variants' scripts receive copies of the base's first frame and
// collision mask under their globals, and the variants take the base's
// sounds as they stand when the sprites are designed.
TEST(SlabTest, VariantScriptsGetTheBaseMapsAndSounds) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    const std::string dir = "blocksprites/planks/default/";
    writeVsp(tree, dir + "frame0/0-colormap.vsp", uniformMap({0, 0, 200, 255}));
    writeVsp(tree, dir + "frame0/0-biasmap.vsp", uniformMap({1, 2, 3, 4}));
    writeVsp(tree, dir + "frame0/0-refractmap.vsp", uniformMap({9, 8, 7, 6}));
    writeVsp(tree, dir + "frame0/0-lightmap.vsp", uniformMap({10, 20, 30, 255}));
    VoxelSprite mask(glm::ivec3(8));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) mask.at(x, y, 0) = RGBABytes{255, 255, 255, 255};
    writeVsp(tree, dir + "collisionMask.vsp", mask);
    for (const auto& [script, prefix, state] : {std::tuple{"slab.lua", "SLAB_BASE_", "filled0"},
                                                std::tuple{"stairs.lua", "STAIRS_BASE_", "entryWest"}}) {
        std::string p = prefix;
        tree.text(std::string("spritegen/") + script,
                  formatString("export_frame('$+', {colormap = $+COLORMAP, biasmap = $+BIASMAP, "
                               "refractmap = $+REFRACTMAP, lightspecmap = $+LIGHTSPECMAP})\n"
                               "set_collision_mask('$+', $+COLLISION_MASK)\n",
                               state, p, p, p, p, state, p));
    }

    BasicBlock base("main:planks", "Planks", 20, "planks");
    Slab slab("main:planksSlab", base);
    Stairs stairs("main:planksStairs", base);
    base.withMetalSounds();
    loadSprites(base);
    loadSprites(slab);
    loadSprites(stairs);

    const BlockSprite& expected = *base.getCollisionSprites().at(0);
    for (SpriteBlock* variant : {static_cast<SpriteBlock*>(&slab), static_cast<SpriteBlock*>(&stairs)}) {
        SCOPED_TRACE(variant->getName());
        const BlockSprite& designed = *variant->getCollisionSprites().at(0);
        ASSERT_EQ(designed.frames.size(), 1u);
        EXPECT_EQ(designed.frames[0], expected.frames[0]);
        EXPECT_EQ(designed.collisionMask.at(3, 3, 0), (RGBABytes{255, 255, 255, 255}));
        EXPECT_EQ(designed.collisionMask.at(3, 3, 1).a, 0);
        EXPECT_EQ(variant->getStateBoxes(0), (Boxes{{0, 0, 0, 1, 1, 0.125}}));
        EXPECT_EQ(&variant->getBreakingSound(), &Sound::breakingMetal);
        EXPECT_EQ(&variant->getPlacingSound(), &base.getPlacingSound());
    }
    EXPECT_TRUE(log.with("export_frame()").empty()) << "every map id was valid";
}

} // namespace
