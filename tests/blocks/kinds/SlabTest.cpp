#include <gtest/gtest.h>

#include "blocks/BasicBlock.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/Slab.h"
#include "blocks/kinds/Stairs.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/KindWorld.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace {

using Boxes = std::vector<BoundingBox<double>>;

// A slab of a full block lies against the face of its meta, cut to the half
// touching it; "full" keeps the whole box.
TEST(SlabTest, StatesCutTheBaseToTheHalfOfTheirFace) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    BasicBlock base("main:marble", "Marble", 40, "marble");
    Slab slab("main:marbleSlab", base);
    testutil::loadSprites(base);
    testutil::loadSprites(slab);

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
    testutil::writeVsp(tree, dir + "frame0/0-colormap.vsp", testutil::uniformMap({0, 0, 200, 255}));
    testutil::writeVsp(tree, dir + "frame0/0-biasmap.vsp", testutil::uniformMap({1, 2, 3, 4}));
    testutil::writeVsp(tree, dir + "frame0/0-refractmap.vsp", testutil::uniformMap({9, 8, 7, 6}));
    testutil::writeVsp(tree, dir + "frame0/0-lightmap.vsp", testutil::uniformMap({10, 20, 30, 255}));
    VoxelSprite mask(glm::ivec3(8));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) mask.at(x, y, 0) = RGBABytes{255, 255, 255, 255};
    testutil::writeVsp(tree, dir + "collisionMask.vsp", mask);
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
    testutil::loadSprites(base);
    testutil::loadSprites(slab);
    testutil::loadSprites(stairs);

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

namespace {

using Position = Block::Position;
using testutil::KindWorld;


class SlabWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<KindWorld>(dir.file("slabs.kelmorvane"));
        ASSERT_TRUE(world->isReady());
        player = world->addPlayer();
    }
    void TearDown() override {
        player.reset();
        world.reset();
    }
    ItemStack slabs(const char* name, int count) { return blockRegistry.getBlockByName(name).toItemStack(count); }

    testutil::TempDir dir;
    testutil::KindCatalogue catalogue;
    std::unique_ptr<KindWorld> world;
    std::shared_ptr<Player> player;
};

// A slab lies against the face it was placed with; a slab of the same kind
// clicked onto its open face fills the cell and uses one item; anything
// else is the ordinary use of the held item.
TEST_F(SlabWorldTest, PlacingAndFilling) {
    struct Case {
        const char* description;
        Side placedWith;    // the new cell's face touching the clicked block
        const char* held;   // a slab kind, or null for an item that records its uses
        Side clicked;
        int meta;           // afterwards
        bool filled;        // one slab item taken
    };
    const Case cases[] = {
        {"on top of a block, clicked on top", Side::Bottom, "main:stoneSlab", Side::Top, 6, true},
        {"on top of a block, clicked on a side", Side::Bottom, "main:stoneSlab", Side::East, 4, false},
        {"on top of a block, clicked below", Side::Bottom, "main:stoneSlab", Side::Bottom, 4, false},
        {"under a ceiling, clicked below", Side::Top, "main:stoneSlab", Side::Bottom, 6, true},
        {"against a west wall, clicked east", Side::West, "main:stoneSlab", Side::East, 6, true},
        {"against a north wall, clicked north", Side::North, "main:stoneSlab", Side::North, 3, false},
        {"another kind's slab", Side::Bottom, "main:stoneMarbleSlab", Side::Top, 4, false},
        {"another item", Side::Bottom, nullptr, Side::Top, 4, false},
    };
    auto& recorder = static_cast<const testutil::UseRecorder&>(*itemRegistry.getItemByName("test:recorder"));
    int x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Position at(x, 0, 2);
        ASSERT_TRUE(world->place(at, "main:stoneSlab", c.placedWith));
        EXPECT_EQ(world->metaAt(at), c.placedWith.asNumber());
        player->selectedStack() = c.held ? slabs(c.held, 3) : ItemStack("test:recorder", 1);
        recorder.uses.clear();
        Block& slab = *world->getBlockAt(at);
        slab.onInteract(*world, *player, at, c.clicked, RGBABytes{});
        EXPECT_EQ(world->metaAt(at), c.meta);
        if (c.filled) {
            EXPECT_EQ(player->selectedStack().getStackSize(), 2);
        }
        if (!c.held) {
            EXPECT_EQ(recorder.uses, (std::vector<Position>{at})) << "the ordinary use";
        }
        x += 3;
    }
    // A full slab takes no more: a slab used on it is placed beside it, on
    // the first three faces clicked until the three items are gone; a
    // screwdriver is an ordinary item to a slab.
    Position full(-12, 0, 2);
    player->selectedStack() = slabs("main:stoneSlab", 3);
    for (Side side : Side::all) world->getBlockAt(full)->onInteract(*world, *player, full, side, RGBABytes{});
    EXPECT_EQ(world->metaAt(full), 6);
    EXPECT_EQ(player->selectedStack().getStackSize(), 0);
    for (Side side : {Side::West, Side::East, Side::South})
        EXPECT_EQ(world->nameAt(full + side.out()), "main:stoneSlab") << side.name();
    EXPECT_EQ(world->nameAt(full + Side::North.out()), "main:air");
    player->selectedStack() = ItemStack("main:screwdriver", 1);
    Position half = full + Position(3, 0, 0);
    world->getBlockAt(half)->onInteract(*world, *player, half, Side::Top, RGBABytes{});
    EXPECT_EQ(world->metaAt(half), 4);
}

// Breaking a full slab drops two slab items, a half one.
TEST_F(SlabWorldTest, DropsFollowTheFilling) {
    for (int meta : {0, 4, 5, 6}) {
        SCOPED_TRACE(meta);
        Position at(0, 0, 2);
        world->set(at, "main:stoneSlab", uint8_t(meta));
        world->breakBlock(at, true);
        std::vector<ItemStack> drops = world->takeDrops();
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].getBlock(), &blockRegistry.getBlockByName("main:stoneSlab"));
        EXPECT_EQ(drops[0].getStackSize(), meta == 6 ? 2 : 1);
    }
}

// Stairs face the way their placer looks and a screwdriver turns them on
// through West, East, South and North, telling the neighbours; anything
// else held is used in the ordinary way.
TEST_F(SlabWorldTest, StairsFacingAndTurning) {
    auto& listener = static_cast<testutil::ListeningBlock&>(blockRegistry.getBlockByName("test:listener"));
    for (Side facing : {Side::West, Side::East, Side::South, Side::North}) {
        testutil::TestActor actor(facing);
        Position at(-10 + 3 * facing.asNumber(), 4, 2);
        ASSERT_TRUE(world->place(actor, at, "main:stoneStairs", Side::Bottom));
        EXPECT_EQ(world->metaAt(at), facing.asNumber());
    }

    Position at(0, 8, 2);
    world->set(at, "main:stoneStairs", 2);
    world->set(at + Position(0, 0, 1), "test:listener");
    listener.updates.clear();
    player->selectedStack() = ItemStack("main:screwdriver", 1);
    const int turns[] = {3, 0, 1, 2};
    for (int expected : turns) {
        world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
        EXPECT_EQ(world->metaAt(at), expected);
    }
    EXPECT_EQ(listener.updates.size(), 4u) << "each turn tells the neighbours";

    player->selectedStack() = slabs("main:stoneSlab", 3);
    world->getBlockAt(at)->onInteract(*world, *player, at, Side::Top, RGBABytes{});
    EXPECT_EQ(world->metaAt(at), 2) << "only a screwdriver turns them";
}

} // namespace
