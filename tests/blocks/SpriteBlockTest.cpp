/*
 * Checks blocks whose look is made of voxel sprites, one for each named state. The fixture fills a
 * temporary asset tree with a design script, sprite folders and textures in different colours, so
 * the colour of a loaded voxel tells which source was used. A test builds a block, calls load with
 * an atlas, and after that asks for sprites, collision boxes, icon or ray hits, since those are
 * made during loading. The ray tests add a script of special collision masks, and the last test
 * covers BasicBlock, which gives one state to the same machinery.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "World/World.h"
#include "blocks/BasicBlock.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "core/Bitmap.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"
#include "support/EmptyWorld.h"
#include "support/SpriteFixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr RGBABytes green{0, 200, 0, 255};
constexpr RGBABytes blue{0, 0, 200, 255};
constexpr RGBABytes grey{120, 120, 120, 255};
constexpr RGBABytes magenta{255, 0, 255, 255};
constexpr RGBABytes white{255, 255, 255, 255};

using NoWorld = testutil::EmptyWorld;

// The two constructors cover both ways to describe states: plain names without texture rules, or
// full states with faces and boxes. The second one also passes "stone" as the icon texture, while
// with names alone the icon texture is the no-texture name.
class TestSpriteBlock : public SpriteBlock {
public:
    TestSpriteBlock(std::string name, std::vector<std::string> states) : SpriteBlock(std::move(name), "Test", 1.0f, states) {}
    TestSpriteBlock(std::string name, std::vector<Sprite> sprites)
        : SpriteBlock(std::move(name), "Test", 1.0f, "stone", std::move(sprites)) {}
};

// Boxes are given in voxels from 0 to 8, not in block units, and the six faces share one texture.
SpriteBlock::Sprite textured(const std::string& name, std::vector<BoundingBox<int>> boxes) {
    SpriteBlock::Sprite state;
    state.faceTextures.fill("stone");
    state.boxes = std::move(boxes);
    state.name = name;
    return state;
}

// ASSERT_TRUE needs a function without a return value and leaves just this helper. After a failed
// write the test is marked as failed but its body goes on.
void writePng(const testutil::AssetFixture& tree, const std::string& name, RGBABytes color, glm::uvec2 size = {8, 8}) {
    fs::create_directories(fs::path(tree.path(name)).parent_path());
    Bitmap image(size);
    for (uint32_t y = 0; y < size.y; ++y)
        for (uint32_t x = 0; x < size.x; ++x) image.setColor({x, y}, color);
    ASSERT_TRUE(image.writeToPNG(tree.path(name)));
}

// Loads a block as the registry does: a fresh icon image and sprite.
struct Loaded {
    Bitmap icon{glm::uvec2(8, 8)};
    VoxelSprite iconSprite{glm::ivec3(8)};
};
// The block gets the icon and the icon sprite by reference and may replace them, even with an
// image of another size, so the result has to be taken from the returned value.
Loaded load(SpriteBlock& block, BlockAtlas& atlas) {
    Loaded loaded;
    block.loadBlockSprites(atlas, loaded.icon, loaded.iconSprite);
    return loaded;
}

// An asset tree where every source of a look is present for some state of "main:tester".
class SpriteBlockTest : public ::testing::Test {
protected:
    // The script exports the state "designed" in green with a mask that fills the lower two voxel
    // layers, so its boxes must differ from those of its solid colour map.
    void SetUp() override {
        tree.text("blocksprites/tester/testerDesign.lua", R"(
            local c = vsp_new(8, 8, 8) vsp_fill(c, color_from_rgba(0, 200, 0, 255))
            export_frame('designed', {colormap = c})
            local mask = vsp_new(8, 8, 8)
            vsp_fill_box(mask, {[0] = 0, [1] = 8, [2] = 0, [3] = 8, [4] = 0, [5] = 2}, WHITE)
            set_collision_mask('designed', mask)
        )");
        // "designed" also gets a blue folder, and "stone" is a grey texture, so green, blue and
        // grey stand for script, folder and texture in the tests below.
        testutil::writeVsp(tree, "blocksprites/tester/designed/frame0/0-colormap.vsp", testutil::uniformMap(blue));
        testutil::writeVsp(tree, "blocksprites/tester/handmade/frame0/0-colormap.vsp", testutil::uniformMap(blue));
        writePng(tree, "blocktex/stone.png", grey);
    }

    testutil::AssetFixture tree;
};

TEST_F(SpriteBlockTest, EachStateTakesTheBestSourceAvailable) {
    testutil::LogCapture log;
    std::vector<SpriteBlock::Sprite> states = {
        textured("designed", {BasicBlock::fullBox}),          // design beats directory and textures
        textured("handmade", {BasicBlock::fullBox}),          // directory beats textures
        textured("textured", {BoundingBox<int>(0, 0, 0, 8, 8, 4)}),
        textured("missing", {}),                              // nothing: the placeholder
        textured("", {BasicBlock::fullBox}),                  // empty name: magenta
    };
    TestSpriteBlock block("main:tester", states);
    BlockAtlas atlas;
    load(block, atlas);

    const auto& sprites = block.getCollisionSprites();
    ASSERT_EQ(sprites.size(), 5u);
    ASSERT_EQ(block.getSpriteIds().size(), 5u);
    EXPECT_EQ(sprites[0]->frames.at(0).colorMap.at(5, 5, 5), green);
    EXPECT_EQ(sprites[1]->frames.at(0).colorMap.at(5, 5, 5), blue);
    // The box of this state ends at z = 4, which is exclusive: layer 3 is filled and layer 4 is
    // empty.
    EXPECT_EQ(sprites[2]->frames.at(0).colorMap.at(5, 5, 3), grey);
    EXPECT_EQ(sprites[2]->frames.at(0).colorMap.at(5, 5, 4), RGBABytes{});
    // The placeholder is a checkerboard of cubes four voxels wide. At the tested points the sum of
    // x/4, y/4 and z/4, rounded down, decides: (4, 0, 0) gives 1 and is white, (3, 0, 0) gives 0
    // and is magenta, and (4, 4, 0) gives 2 and is magenta again.
    EXPECT_EQ(sprites[3]->frames.at(0).colorMap.at(4, 0, 0), white);
    EXPECT_EQ(sprites[3]->frames.at(0).colorMap.at(3, 0, 0), magenta);
    EXPECT_EQ(sprites[3]->frames.at(0).colorMap.at(4, 4, 4), white);
    EXPECT_EQ(sprites[3]->frames.at(0).colorMap.at(4, 4, 0), magenta);
    EXPECT_EQ(sprites[4]->frames.at(0).colorMap.at(0, 7, 3), magenta);
    // The short search finds one line in total and the long one finds the same line for "missing",
    // so the state with the empty name must load without a warning.
    EXPECT_EQ(log.with("No design or blocksprite is defined").size(), 1u);
    EXPECT_EQ(log.with("No design or blocksprite is defined for state 'missing' of 'tester', and it does not define "
                       "rules for generating from textures. Using a dummy sprite.")
                  .size(),
              1u);

    // Collision boxes: from the mask when there is one, else from the first frame's solid voxels.
    using Boxes = std::vector<BoundingBox<double>>;
    // Boxes are now in block units, voxels divided by 8: a mask two layers high gives 0.25,
    // although the colour map of this state is full.
    EXPECT_EQ(block.getStateBoxes(0), (Boxes{{0, 0, 0, 1, 1, 0.25}}));
    EXPECT_EQ(block.getStateBoxes(1), (Boxes{{0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(block.getStateBoxes(2), (Boxes{{0, 0, 0, 1, 1, 0.5}}));
    EXPECT_EQ(block.getStateBoxes(3), (Boxes{{0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(block.getStateBoxes(4), Boxes{}) << "an empty name keeps an empty mask";
    EXPECT_TRUE(sprites[4]->collisionMask.isSingularity());
    // With five states, meta 7 leaves 2.
    EXPECT_EQ(block.getStateBoxes(7), block.getStateBoxes(2)) << "meta modulo the number of states";

    std::vector<BoundingBox<fixed>> moved;
    // The position is added to the state's box: z from 0 to 0.5 becomes 2 to 2.5 at block (5, -3,
    // 2), and y starts at -3.
    block.appendCollisionBoxes(2, Block::Position(5, -3, 2), moved);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], BoundingBox<fixed>(fixed(5), fixed(-3), fixed(2), fixed(6), fixed(-2), fixed(2.5)));

    // Opacity is one answer for the whole block, so a single state that is not full is enough to
    // make it false.
    EXPECT_FALSE(block.isFullyOpaque()) << "the half block";
    EXPECT_TRUE((block.getSpriteIds()[0] & 0x80000000u) != 0) << "a uniform sprite is one voxel";
}

// Kinds whose looks come from a design or a sprite directory give their boxes
// the no-texture name (or none): without either source the state is the
// placeholder with its one warning, and no image file is asked for.
TEST_F(SpriteBlockTest, BoxesWithoutATextureNameAreNoTextureRules) {
    testutil::LogCapture log;
    SpriteBlock::Sprite marked = textured("marked", {BasicBlock::fullBox});
    marked.faceTextures.fill(SpriteBlock::noTexture);
    SpriteBlock::Sprite unnamed = textured("unnamed", {BasicBlock::fullBox, BoundingBox<int>(0, 3, 3, 1, 5, 5)});
    unnamed.faceTextures.fill("");
    SpriteBlock::Sprite mixed = textured("mixed", {BasicBlock::fullBox});
    // Only the top face is marked here; the other five keep "stone", which is enough for the state
    // to be built from its textures.
    mixed.faceTextures[Side::Top.asNumber()] = SpriteBlock::noTexture;
    TestSpriteBlock block("main:tester", std::vector<SpriteBlock::Sprite>{marked, unnamed, mixed});
    BlockAtlas atlas;
    load(block, atlas);

    const auto& sprites = block.getCollisionSprites();
    ASSERT_EQ(sprites.size(), 3u);
    // Both states show the placeholder's white and magenta, although their boxes would have filled
    // the cube if texture rules had applied.
    for (size_t state : {0u, 1u}) {
        EXPECT_EQ(sprites[state]->frames.at(0).colorMap.at(4, 4, 4), white) << state;
        EXPECT_EQ(sprites[state]->frames.at(0).colorMap.at(4, 4, 0), magenta) << state;
    }
    EXPECT_EQ(log.with("No design or blocksprite is defined for state 'marked' of 'tester'").size(), 1u);
    EXPECT_EQ(log.with("No design or blocksprite is defined for state 'unnamed' of 'tester'").size(), 1u);
    // A state with one real texture keeps its texture rules; only the marked face is missing.
    EXPECT_EQ(sprites[2]->frames.at(0).colorMap.at(0, 4, 4), grey);
    EXPECT_TRUE(log.with("'mixed'").empty());
    // The single failed load belongs to the top face of "mixed". If "marked" or "unnamed" had been
    // built from textures, their names would have been asked for as image files and logged here as
    // well.
    std::vector<std::string> asked = log.with("Failed to load");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(std::string("blocktex/") + SpriteBlock::noTexture + ".png"), std::string::npos) << asked[0];
    EXPECT_EQ(block.getIconTexture(), "stone");
    EXPECT_EQ(TestSpriteBlock("main:named", std::vector<std::string>{"a"}).getIconTexture(), SpriteBlock::noTexture);
}

TEST_F(SpriteBlockTest, MetaChoosesTheStateModuloTheirNumber) {
    TestSpriteBlock block("main:tester", std::vector<std::string>{"designed", "handmade", "missing"});
    BlockAtlas atlas;
    load(block, atlas);
    NoWorld world;
    const Block::Position at(0, 0, 0);
    // The two states have different colours, so their ids must differ; if they did not, the loop
    // below would prove nothing.
    EXPECT_NE(block.getBlockSprite(at, 0, world), block.getBlockSprite(at, 1, world));
    // With three states, meta 4 and 7 both choose state 1, and 254 = 84 × 3 + 2 chooses state 2.
    for (uint8_t meta : {4, 7, 254})
        EXPECT_EQ(block.getBlockSprite(at, meta, world), block.getBlockSprite(at, meta % 3, world)) << int(meta);
}

TEST_F(SpriteBlockTest, TheIcon) {
    // No hand-made icon, no icon texture: the side profile of the first state, noise from its (zero) bias map.
    TestSpriteBlock designed("main:tester", std::vector<std::string>{"designed"});
    BlockAtlas atlas;
    Loaded first = load(designed, atlas);
    // The first and the last row are both read, since the profile has to cover the full height of
    // the icon.
    for (uint32_t row : {0u, 7u}) {
        RGBABytes pixel = first.icon.getColor({2, row});
        EXPECT_NEAR(pixel.g, 200, 1) << "the nearest layer is not darkened";
        EXPECT_EQ(pixel.r, 0);
        EXPECT_EQ(pixel.a, 255);
    }
    // The colour may be off by 1 because it is converted for the noise and back. A state without a
    // bias map has zero bias, so nothing else may change it.
    for (int x : {0, 7}) {
        RGBABytes voxel = first.iconSprite.at(x, 3, 6);
        EXPECT_NEAR(voxel.g, 200, 1) << "zero bias: the colour unchanged up to truncation";
        EXPECT_EQ(voxel.a, 255);
    }

    // A hand-made icon is taken unchanged.
    writePng(tree, "blocksprites/tester/testerIcon.png", RGBABytes{1, 2, 3, 255}, {16, 16});
    // Loading the same block again picks up the icon file that has been written since. Its 16 × 16
    // size replaces the 8 × 8 image that load passed in.
    Loaded own = load(designed, atlas);
    EXPECT_EQ(own.icon.getSize(), glm::uvec2(16, 16));
    EXPECT_EQ(own.icon.getColor({9, 9}), (RGBABytes{1, 2, 3, 255}));

    // The icon texture, jittered by its bias image.
    writePng(tree, "blockbias/stone.png", RGBABytes{0, 0, 255, 0});
    // "main:other" has no sprite folder of its own, so its look comes from the stone texture, and
    // the icon uses the bias image of the same name.
    TestSpriteBlock texturedBlock("main:other", {textured("default", {BasicBlock::fullBox})});
    Loaded fromTexture = load(texturedBlock, atlas);
    int moved = 0;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            RGBABytes pixel = fromTexture.icon.getColor({x, y});
            EXPECT_EQ(pixel.r, pixel.g) << "value noise keeps grey grey";
            // The texture is 120 throughout, so a pixel further than 1 from it was moved by noise
            // and not by rounding. More than 32 of the 64 pixels must move, which leaves room for
            // draws that land close to zero.
            moved += std::abs(int(pixel.r) - 120) > 1;
        }
    EXPECT_GT(moved, 32);
}

TEST_F(SpriteBlockTest, SpritesAreDumpedWhenAsked) {
    testutil::TempDir work;
    // The dump goes to a path relative to the working directory, so the test moves into a
    // temporary folder first. The folder is declared before the change of directory and so is
    // destroyed after it.
    testutil::ScopedCwd cwd(work.path());
    // The variable is set just around the load, because it is looked at there; left in place, it
    // would make later tests dump their sprites too.
    setenv("KELMORVANE_DUMP_SPRITES", "", 1);
    TestSpriteBlock block("main:tester", std::vector<std::string>{"handmade", ""});
    BlockAtlas atlas;
    load(block, atlas);
    unsetenv("KELMORVANE_DUMP_SPRITES");
    EXPECT_TRUE(fs::exists("dumps/sprites/tester/handmade/frame0/0-colormap.vsp"));
    EXPECT_TRUE(fs::exists("dumps/sprites/tester/handmade/collisionMask.vsp")) << "the derived mask is dumped too";
    // The folders are counted because the icon file lies beside them. One folder means that just
    // "handmade" was written.
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator("dumps/sprites/tester")) folders += entry.is_directory();
    EXPECT_EQ(folders, 1u) << "no dump for an empty state name";
    EXPECT_TRUE(Bitmap::fromFile("dumps/sprites/tester/testerIcon.png"));
}

// Masks made by a design script: "full" coloured by position, "lower" the lower half, "gap" without the x = 1 slice.
class SpriteBlockRayTest : public SpriteBlockTest {
protected:
    void SetUp() override {
        // The base fixture runs first, so this script is added to a tree that is already filled.
        SpriteBlockTest::SetUp();
        // The colour map is white for each name and only the masks differ, so a hit that reports
        // another colour must have read it from the mask. In "full" a voxel's colour is ten times
        // its coordinates. The box limits come in pairs with an exclusive end, so 1 and 2 clear
        // just the slice x = 1.
        tree.text("blocksprites/rays/raysDesign.lua", R"(
            local c = vsp_new(8, 8, 8) vsp_fill(c, WHITE)
            local full = vsp_new(8, 8, 8)
            for x = 0, 7 do for y = 0, 7 do for z = 0, 7 do
                vsp_set_voxel(full, x, y, z, color_from_rgba(x * 10, y * 10, z * 10, 255))
            end end end
            local lower = vsp_new(8, 8, 8)
            vsp_fill_box(lower, {[0] = 0, [1] = 8, [2] = 0, [3] = 8, [4] = 0, [5] = 4}, WHITE)
            local gap = vsp_clone(c)
            vsp_fill_box(gap, {[0] = 1, [1] = 2, [2] = 0, [3] = 8, [4] = 0, [5] = 8}, TRANSPARENT)
            for name, mask in pairs({full = full, lower = lower, gap = gap}) do
                export_frame(name, {colormap = c})
                set_collision_mask(name, mask)
            end
        )");
    }
};

TEST_F(SpriteBlockRayTest, VoxelByVoxel) {
    TestSpriteBlock block("main:rays", std::vector<std::string>{"full", "lower", "gap", ""});
    BlockAtlas atlas;
    load(block, atlas);
    // The block stands away from the origin, so a ray that was not made relative to the block
    // would miss.
    const Block::Position position(10, 20, 30);
    // Cases are written relative to the block, with 1 as its edge length, and moved to the world
    // here.
    auto point = [&](double x, double y, double z) {
        return glm::vec<3, fixed>(fixed(position.x) + fixed(x), fixed(position.y) + fixed(y), fixed(position.z) + fixed(z));
    };
    // A coordinate times 8 gives its voxel: 0.53 is 4.24, so the ray from the west meets voxel (0,
    // 4, 4) with colour (0, 40, 40). The one from the north comes down y and meets (2, 7, 2),
    // colour (20, 70, 20). Starting inside a solid voxel is a hit that crosses no face, so the
    // caller's side stays.
    const struct {
        const char* what;
        uint8_t state;
        glm::dvec3 origin, direction;
        bool hit;
        Side side; // the side after the call; the caller passes Top
        RGBABytes color;
    } cases[] = {
        {"from the west", 0, {-1, 0.53, 0.53}, {1, 0, 0}, true, Side::West, {0, 40, 40, 255}},
        {"from the north, diagonally", 0, {0.3, 1.5, 0.3}, {0, -1, 0.001}, true, Side::North, {20, 70, 20, 255}},
        {"inside a solid voxel", 0, {0.5, 0.5, 0.5}, {1, 0.2, 0}, true, Side::Top, {40, 40, 40, 255}},
        {"pointing away", 0, {-1, 0.5, 0.5}, {-1, 0, 0}, false, Side::Top, {}},
        {"too short to arrive", 0, {-3, 0.5, 0.5}, {0.1, 0, 0}, false, Side::Top, {}},
        {"above the lower half", 1, {-1, 0.5, 0.75}, {1, 0, 0}, false, Side::Top, {}},
        {"into the lower half", 1, {-1, 0.5, 0.25}, {1, 0, 0}, true, Side::West, {255, 255, 255, 255}},
        {"down onto the lower half", 1, {0.5, 0.5, 2}, {0, 0, -1}, true, Side::Top, {255, 255, 255, 255}},
        {"no mask", 3, {-1, 0.5, 0.5}, {1, 0, 0}, false, Side::Top, {}},
        {"a huge direction", 0, {2, 0.5, 0.5}, {1000000, 0, 0}, false, Side::Top, {}},
        {"straight up, never stepping sideways", 1, {0.99, 0.01, -1}, {0, 0, 1}, true, Side::Bottom, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        Side side = Side::Top;
        RGBABytes color{};
        // Here the length of the direction is the reach: from x = -3 a direction of 0.1 ends at
        // -2.9, well before the block, and counts as a miss.
        bool hit = block.isIntersectedByRayInState(
            c.state, position, point(c.origin.x, c.origin.y, c.origin.z),
            glm::vec<3, fixed>(fixed(c.direction.x), fixed(c.direction.y), fixed(c.direction.z)), side, color);
        EXPECT_EQ(hit, c.hit) << c.what;
        // After a miss there is no side or colour to compare, so those two columns matter for hits
        // alone.
        if (!c.hit) continue;
        EXPECT_EQ(side, c.side) << c.what;
        EXPECT_EQ(color, c.color) << c.what;
    }
}

TEST_F(SpriteBlockRayTest, AHiddenFaceKeepsTheCallersSide) {
    // The ray starts in the empty x = 1 slice and enters x = 2 through its west face, whose neighbour
    // across (x = 1) is empty but x = 0 is solid: the face cannot be seen from outside.
    TestSpriteBlock block("main:rays", std::vector<std::string>{"gap"});
    BlockAtlas atlas;
    load(block, atlas);
    // South is a side this ray cannot enter by, so finding it afterwards shows that West was not
    // written over it.
    Side side = Side::South;
    RGBABytes color{};
    // 0.2 × 8 = 1.6 puts the start in slice 1, and the first solid voxel begins at x = 0.25.
    glm::vec<3, fixed> origin(fixed(0.2), fixed(0.53), fixed(0.53)), direction(fixed(1), fixed(0), fixed(0));
    ASSERT_TRUE(block.isIntersectedByRayInState(0, Block::Position(0, 0, 0), origin, direction, side, color));
    EXPECT_EQ(side, Side::South);
    EXPECT_EQ(color, white);
}

TEST_F(SpriteBlockTest, BasicBlocks) {
    BasicBlock plain("main:plainStone", "Plain", 1.0f, "stone");
    EXPECT_EQ(plain.getStateNames(), std::vector<std::string>{"default"});
    EXPECT_EQ(plain.getIconTexture(), "stone");
    // One texture name without a box means a single state called "default" that fills the cube.
    EXPECT_EQ(plain.getStateSprites()[0].boxes, std::vector<BoundingBox<int>>{BasicBlock::fullBox});
    EXPECT_FALSE(plain.canManuallyDig());
    EXPECT_TRUE(plain.getManualDiggingSound().isNone());
    // No sound method was called here, so rockBreak is what this BasicBlock has from its
    // construction.
    EXPECT_EQ(&plain.getBreakingSound(), &Sound::rockBreak);
    BlockAtlas atlas;
    Loaded loaded = load(plain, atlas);
    // The grey texture has full alpha and the box fills the cube, so the shell is solid.
    EXPECT_TRUE(plain.isFullyOpaque());
    EXPECT_EQ(plain.getCollisionSprites()[0]->frames[0].colorMap.at(3, 3, 3), grey);
    EXPECT_NEAR(loaded.icon.getColor({3, 3}).r, 120, 1) << "the texture, with zero noise";

    // The six names stand in the order west, east, south, north, bottom, top, so the icon comes
    // from the third one unless a name for it is passed as the last argument.
    BasicBlock faces("main:faced", "Faced", 1.0f, {"w", "e", "s", "n", "b", "t"}, BoundingBox<int>(0, 0, 0, 8, 8, 4));
    EXPECT_EQ(faces.getIconTexture(), "s") << "the south face";
    EXPECT_EQ(BasicBlock("main:x", "X", 1.0f, {"w", "e", "s", "n", "b", "t"}, BasicBlock::fullBox, "icon").getIconTexture(),
              "icon");
    // One call both allows digging by hand and sets the sound for it.
    faces.digManually(Sound::dirtDigging);
    EXPECT_TRUE(faces.canManuallyDig());
    EXPECT_EQ(&faces.getManualDiggingSound(), &Sound::dirtDigging);

    // A shared design script gives the look when the block has none of its own.
    tree.text("spritegen/greenish.lua",
              "local c = vsp_new(8, 8, 8) vsp_fill(c, color_from_rgba(0, 200, 0, 255)) export_frame('default', {colormap = c})");
    BasicBlock scripted("main:scripted", "Scripted", 1.0f, "stone");
    // The script must be named before loading. It exports "default", the name of the block's
    // state, and its green must win over the grey "stone" texture, so a shared script ranks above
    // the textures.
    scripted.withFallbackScript("greenish.lua");
    load(scripted, atlas);
    EXPECT_EQ(scripted.getCollisionSprites()[0]->frames[0].colorMap.at(3, 3, 3), green);
}

} // namespace
