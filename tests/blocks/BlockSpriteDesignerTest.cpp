/*
 * Tests a block sprite designer by feeding it Lua and checking what comes back. Scripts get in by
 * two routes: run() puts text straight into a designer's script engine and returns the one result,
 * while execute() loads a design script from a temporary asset tree and leaves its states to be
 * read with tryGetSprite(). The routes also fail differently: run() gives the Lua error back as
 * text, but execute() ends the process, so those tests read the stop message instead. Sprite ids
 * belong to one designer and last across run() calls, so most tables build a fresh designer for
 * each row and use literal ids such as 1 and 5.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <unistd.h>

#include "blocks/BlockSprite.h"
#include "blocks/BlockSpriteDesigner.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"

namespace {
namespace spritedesignertest {

namespace fs = std::filesystem;

// Runs script text in the designer's engine; its one result as text, or
// "error: " and the Lua error.
std::string run(BlockSpriteDesigner& designer, const std::string& script) {
    // The engine hands over one value in both cases, the script's result or the error message, and
    // each path pops it. A script may return a number as well as a string: `return vsp_new(1, 1,
    // 1)` arrives here as "1".
    ScriptEngine& engine = designer.getEngine();
    if (!engine.execFromString(script)) return "error: " + engine.pop<std::string>();
    return engine.pop<std::string>();
}

// Packs the encoded sprite into a string because the fixture's file writers take their contents as
// one. The iterator pair keeps zero bytes, which a C string would cut off.
std::string vspBytes(const VoxelSprite& sprite) {
    std::vector<uint8_t> bytes;
    sprite.encodeVSP(bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Three designers cover the order in which a script is chosen: none at all, a fallback from
// spritegen, and the block's own script, which wins over a fallback.
TEST(BlockSpriteDesignerTest, ScriptsAndFallbacks) {
    testutil::AssetFixture tree;
    // The two scripts differ in state name and colour, so the results tell which one ran: this one
    // makes a white 'default', the block's own one a black state named after the block.
    tree.text("spritegen/shared.lua", "local s = vsp_new(8, 8, 8) vsp_fill(s, WHITE) export_frame('default', {colormap = s})");
    tree.text("blocksprites/own/ownDesign.lua",
              "local s = vsp_new(8, 8, 8) vsp_fill(s, BLACK) export_frame(BLOCK_PURE_NAME, {colormap = s})");

    // Nothing in the tree belongs to "plain" and no fallback is set, so execute() has to return
    // without creating a state and without stopping the process.
    BlockSpriteDesigner none("plain");
    none.execute();
    EXPECT_FALSE(none.tryGetSprite("default"));
    EXPECT_FALSE(none.tryGetSprite("plain"));

    BlockSpriteDesigner shared("plain");
    shared.useFallbackScript("shared.lua");
    EXPECT_EQ(shared.getScriptPath(), "spritegen/shared.lua");
    shared.execute();
    ASSERT_TRUE(shared.tryGetSprite("default"));
    EXPECT_EQ(shared.tryGetSprite("default")->frames.at(0).colorMap.at(3, 3, 3), (RGBABytes{255, 255, 255, 255}));

    BlockSpriteDesigner own("own");
    own.useFallbackScript("shared.lua");
    EXPECT_EQ(own.getScriptPath(), "blocksprites/own/ownDesign.lua") << "an own script is kept";
    own.execute();
    // A missing 'default' shows that the fallback did not run in addition to the own script.
    EXPECT_FALSE(own.tryGetSprite("default"));
    ASSERT_TRUE(own.tryGetSprite("own")) << "BLOCK_PURE_NAME is the pure name";
    EXPECT_EQ(own.tryGetSprite("own")->frames.at(0).colorMap.at(0, 0, 0), (RGBABytes{0, 0, 0, 255}));
}

TEST(BlockSpriteDesignerTest, SpriteFunctions) {
    // Voxels reach Lua as signed 32-bit numbers with red in the lowest byte and alpha in the
    // highest. Colour (1, 2, 3, 4) is 1 + 2·256 + 3·65536 + 4·16777216 = 67305985. WHITE has all
    // bits set and reads as -1, BLACK is alpha 255 alone and reads as -16777216, and an empty
    // voxel is 0.
    const struct {
        const char* what;
        // Box tables hold low and high sides in turn for x, y and z, and the high side is
        // exclusive. In "fill box" x runs over 1 and 2, y over 0, z over 2 and 3, so (2, 0, 3)
        // turns white while (3, 0, 2) and (1, 1, 2) stay 0. A crop takes its offset first and its
        // size second: offset 2 with size 2 reaches x = 3 in a sprite 3 wide, and the result is
        // empty even at the voxel that lay inside.
        const char* script;
        // Several answers are joined into one string because run() returns one result. "12000" is
        // id 1, id 2 and the size 0, 0, 0 of the deleted sprite; in "merge", "-1,0" shows that a
        // voxel with alpha 255 is carried over and one with alpha 254 is not.
        const char* result;
    } cases[] = {
        {"new and size", "local s = vsp_new(2, 3, 4) local x, y, z = vsp_get_size(s) return s .. ':' .. x .. y .. z",
         "1:234"},
        {"empty sprite", "local s = vsp_new(0, 5, 5) return vsp_get_voxel(s, 0, 0, 0)", "error"},
        {"set and get", "local s = vsp_new(2, 2, 2) vsp_set_voxel(s, 1, 0, 1, color_from_rgba(1, 2, 3, 4)) "
                        "return vsp_get_voxel(s, 1, 0, 1) .. ',' .. vsp_get_voxel(s, 0, 0, 0)",
         "67305985,0"},
        {"fill", "local s = vsp_new(2, 2, 2) vsp_fill(s, WHITE) return vsp_get_voxel(s, 1, 1, 1)", "-1"},
        {"clone is a copy", "local a = vsp_new(1, 1, 1) local b = vsp_clone(a) vsp_fill(b, WHITE) "
                            "return b .. ':' .. vsp_get_voxel(a, 0, 0, 0) .. ',' .. vsp_get_voxel(b, 0, 0, 0)",
         "2:0,-1"},
        {"remap", "local s = vsp_new(2, 1, 1) vsp_set_voxel(s, 0, 0, 0, WHITE) vsp_color_remap(s, {[WHITE] = BLACK}) "
                  "return vsp_get_voxel(s, 0, 0, 0) .. ',' .. vsp_get_voxel(s, 1, 0, 0)",
         "-16777216,0"},
        {"remap with default", "local s = vsp_new(2, 1, 1) vsp_set_voxel(s, 0, 0, 0, WHITE) "
                               "vsp_color_remap_with_default(s, {[WHITE] = 5}, 7) "
                               "return vsp_get_voxel(s, 0, 0, 0) .. ',' .. vsp_get_voxel(s, 1, 0, 0)",
         "5,7"},
        {"pluck sides", "local s = vsp_new(3, 3, 3) vsp_pluck_sides(s, 0, WHITE) "
                        "return vsp_get_voxel(s, 1, 1, 1) .. ',' .. vsp_get_voxel(s, 0, 1, 1)",
         "-1,0"},
        {"cropped", "local s = vsp_new(3, 3, 3) vsp_set_voxel(s, 2, 2, 2, WHITE) local c = vsp_from_cropped(s, 1, 1, 1, 2, 2, 2) "
                    "local x, y, z = vsp_get_size(c) return x .. y .. z .. ',' .. vsp_get_voxel(c, 1, 1, 1)",
         "222,-1"},
        {"cropped out of bounds", "local s = vsp_new(3, 3, 3) vsp_fill(s, WHITE) local c = vsp_from_cropped(s, 2, 0, 0, 2, 1, 1) "
                                  "return vsp_get_voxel(c, 0, 0, 0)",
         "0"},
        {"fill box", "local s = vsp_new(4, 4, 4) vsp_fill_box(s, {[0] = 1, [1] = 3, [2] = 0, [3] = 1, [4] = 2, [5] = 4}, WHITE) "
                     "return vsp_get_voxel(s, 1, 0, 2) .. ',' .. vsp_get_voxel(s, 2, 0, 3) .. ',' .. vsp_get_voxel(s, 3, 0, 2)"
                     " .. ',' .. vsp_get_voxel(s, 1, 1, 2)",
         "-1,-1,0,0"},
        {"merge", "local a = vsp_new(2, 1, 1) local b = vsp_new(2, 1, 1) vsp_set_voxel(b, 0, 0, 0, WHITE) "
                  "vsp_set_voxel(b, 1, 0, 0, color_from_rgba(9, 9, 9, 254)) vsp_merge(a, b) "
                  "return vsp_get_voxel(a, 0, 0, 0) .. ',' .. vsp_get_voxel(a, 1, 0, 0)",
         "-1,0"},
        {"ids are never reused", "local a = vsp_new(1, 1, 1) vsp_delete(a) vsp_delete(99) local b = vsp_new(1, 1, 1) "
                                 "local x, y, z = vsp_get_size(a) return a .. b .. x .. y .. z",
         "12000"},
        // The deleted sprite's storage serves the next new one: empty, and that one's alone.
        {"new after delete", "local a = vsp_new(2, 2, 2) vsp_fill(a, WHITE) vsp_delete(a) local b = vsp_new(2, 2, 2) "
                             "local c = vsp_new(2, 2, 2) vsp_fill(c, BLACK) "
                             "return b .. ':' .. vsp_get_voxel(b, 1, 1, 1) .. ',' .. vsp_get_voxel(c, 1, 1, 1)",
         "2:0,-16777216"},
    };
    for (const auto& c : cases) {
        // A new designer for each row starts the ids at 1 again, which the expected strings rely
        // on.
        BlockSpriteDesigner designer("tester");
        std::string result = run(designer, c.script);
        // The word "error" stands for a failure of whatever wording, so just the prefix that run()
        // adds is compared. Comparing rfind from position 0 with 0 is a starts-with test.
        if (std::string(c.result) == "error") {
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.what << ": " << result;
        } else {
            EXPECT_EQ(result, c.result) << c.what;
        }
    }
}

TEST(BlockSpriteDesignerTest, InvalidIdsAreLoggedAndAnsweredWithDefaults) {
    // Each script makes one sprite, so id 1 exists and id 5 does not. The two vsp_merge rows use
    // that to put the bad id in either argument. Calls that produce a value answer 0, the others
    // nothing, which shows as "nil".
    const struct {
        const char* call;
        const char* result;
        const char* message;
    } cases[] = {
        {"vsp_clone(5)", "0", "vsp_clone() called with an invalid sprite ID."},
        {"vsp_fill(5, WHITE)", "nil", "vsp_fill() called with an invalid sprite ID."},
        {"vsp_dump(5, 'a.vsp')", "nil", "vsp_dump() called with an invalid sprite ID."},
        {"vsp_set_voxel(5, 0, 0, 0, WHITE)", "nil", "vsp_set_voxel() called with an invalid sprite ID."},
        {"vsp_get_voxel(5, 0, 0, 0)", "0", "vsp_get_voxel() called with an invalid sprite ID."},
        {"set_collision_mask('s', 5)", "nil", "set_collision_mask() called with an invalid sprite ID."},
        {"vsp_color_remap(5, {})", "nil", "vsp_color_remap() called with an invalid sprite ID."},
        {"vsp_color_remap_with_default(5, {}, 0)", "nil", "vsp_color_remap_with_default() called with an invalid sprite ID."},
        {"vsp_pluck_sides(5, 0, WHITE)", "nil", "vsp_pluck_sides() called with an invalid sprite ID."},
        {"vsp_from_cropped(5, 0, 0, 0, 1, 1, 1)", "0", "vsp_from_cropped() called with an invalid sprite ID."},
        {"vsp_get_size(5)", "0", "vsp_get_size() called with an invalid sprite ID."},
        {"vsp_merge(1, 5)", "nil", "vsp_merge() called with an invalid sprite ID."},
        {"vsp_merge(5, 1)", "nil", "vsp_merge() called with an invalid sprite ID."},
        {"vsp_fill_box(5, {[0] = 0, [1] = 1, [2] = 0, [3] = 1, [4] = 0, [5] = 1}, WHITE)", "nil", nullptr},
    };
    for (const auto& c : cases) {
        testutil::LogCapture log;
        BlockSpriteDesigner designer("tester");
        // The inner pair of parentheses cuts the call to exactly one value. Without it, a function
        // that returns nothing would leave tostring() without an argument, and Lua would raise an
        // error instead of giving "nil".
        EXPECT_EQ(run(designer, "vsp_new(1, 1, 1) return tostring((" + std::string(c.call) + "))"), c.result) << c.call;
        // A null message means that the row checks the answer alone and not the log.
        if (c.message) {
            EXPECT_EQ(log.with(c.message).size(), 1u) << c.call;
        }
    }
    testutil::LogCapture log;
    BlockSpriteDesigner designer("tester");
    EXPECT_EQ(run(designer, "debug('hello ' .. BLOCK_PURE_NAME) return 'ok'"), "ok");
    // Compares the whole log, so creating a designer and running a script must not write lines of
    // their own.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[DEBUG] [Design script] hello tester"});
    EXPECT_EQ(run(designer, "set_collision_mask('s', 5) return 'ok'"), "ok");
    ASSERT_TRUE(designer.tryGetSprite("s")) << "the state's entry is still created";
    EXPECT_TRUE(designer.tryGetSprite("s")->frames.empty());
}

TEST(BlockSpriteDesignerTest, ExportsFramesMasksAndDurations) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    tree.text("blocksprites/tester/testerDesign.lua", R"(
        local function filled(colour) local s = vsp_new(8, 8, 8) vsp_fill(s, colour) return s end
        local c, l, b, r = filled(WHITE), filled(color_from_rgba(1, 2, 3, 4)), filled(color_from_rgba(5, 6, 7, 8)),
                           filled(color_from_rgba(9, 10, 11, 12))
        export_frame('full', {colormap = c, lightspecmap = l, biasmap = b, refractmap = r})
        export_frame('full', {colormap = filled(BLACK)})
        set_frame_duration('full', 40)
        local mask = vsp_new(8, 8, 8)
        vsp_fill_box(mask, {[0] = 0, [1] = 8, [2] = 0, [3] = 8, [4] = 0, [5] = 4}, WHITE)
        set_collision_mask('full', mask)
        set_collision_mask('full', vsp_new(4, 4, 4))
        export_frame('odd', {lightspecmap = l})
        export_frame('odd', {colormap = 77, glowmap = c, biasmap = vsp_new(4, 8, 8)})
        export_frame('odd', {colormap = c})
    )");
    // The name picks the script: "tester" leads to blocksprites/tester/testerDesign.lua in the
    // asset tree.
    BlockSpriteDesigner designer("tester");
    designer.execute();
    EXPECT_EQ(log.with("Executing block sprite design script 'blocksprites/tester/testerDesign.lua'...").size(), 1u);

    std::shared_ptr<BlockSprite> full = designer.tryGetSprite("full");
    ASSERT_TRUE(full);
    // Exporting to the same state twice appends a frame, so the white frame stays at index 0 and
    // the black one follows at 1.
    ASSERT_EQ(full->frames.size(), 2u);
    EXPECT_EQ(full->frameDuration, 40);
    EXPECT_EQ(full->frames[0].colorMap.at(7, 7, 7), (RGBABytes{255, 255, 255, 255}));
    EXPECT_EQ(full->frames[0].lightSpecularMap.at(0, 0, 0), (RGBABytes{1, 2, 3, 4}));
    EXPECT_EQ(full->frames[0].biasMap.at(0, 0, 0), (RGBABytes{5, 6, 7, 8}));
    EXPECT_EQ(full->frames[0].refractMap.at(0, 0, 0), (RGBABytes{9, 10, 11, 12}));
    EXPECT_EQ(full->frames[1].colorMap.at(0, 0, 0), (RGBABytes{0, 0, 0, 255}));
    EXPECT_EQ(full->frames[1].refractMap.at(0, 0, 0), (RGBABytes{0, 26, 0, 0})) << "maps not given keep their default";
    // The script sets an 8 × 8 × 8 mask and then a 4 × 4 × 4 one. The refusal leaves the first in
    // place instead of clearing it.
    ASSERT_EQ(full->collisionMask.getSize(), glm::ivec3(8)) << "a mask of another size is refused";
    // The mask was filled for z from 0 up to but not including 4, so z = 3 is the last solid layer
    // and z = 4 the first empty one.
    EXPECT_EQ(full->collisionMask.at(0, 0, 3).a, 255);
    EXPECT_EQ(full->collisionMask.at(0, 0, 4).a, 0);

    std::shared_ptr<BlockSprite> odd = designer.tryGetSprite("odd");
    ASSERT_TRUE(odd);
    // A map that is refused does not take its frame with it: the frame without a colormap and the
    // one with three bad maps are both still added.
    EXPECT_EQ(odd->frames.size(), 3u) << "three frames: the atlas refuses them later";
    // Exactly one line is expected, from the first frame. The second does name a colormap, with
    // the unknown id 77, and is reported by the message for invalid ids instead.
    EXPECT_EQ(log.with("export_frame(): frame added to state 'odd' of 'tester' without a colormap.").size(), 1u);
    EXPECT_EQ(log.with("export_frame(): received map 'colormap' with invalid sprite ID.").size(), 1u);
    EXPECT_EQ(log.with("export_frame(): received unknown map name 'glowmap'.").size(), 1u);
    EXPECT_EQ(log.with("export_frame(): map 'biasmap' is (4, 8, 8), not 8 × 8 × 8").size(), 1u);
    EXPECT_EQ(log.with("set_collision_mask(): the sprite is (4, 4, 4), not 8 × 8 × 8").size(), 1u);
    EXPECT_EQ(odd->frames[1].biasMap.at(0, 0, 0), RGBABytes{});
    // Asking for a state that no script has exported gives null and must not create it.
    EXPECT_FALSE(designer.tryGetSprite("never"));
}

TEST(BlockSpriteDesignerTest, IdsHandedOutBeforeTheScriptCountToo) {
    BlockSpriteDesigner designer("slabby");
    // Sprites added from C++ draw on the same counter as vsp_new(). They take ids 1 to 5 in order,
    // so the script's first own sprite gets 6 and can still reach the earlier ones by number.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(designer.addSprite(std::make_shared<VoxelSprite>(glm::ivec3(8))), i);
    EXPECT_EQ(run(designer, "return vsp_new(1, 1, 1)"), "6");
    EXPECT_EQ(run(designer, "local x, y, z = vsp_get_size(3) return x .. y .. z"), "888");
}

TEST(BlockSpriteDesignerTest, DumpNamesAndAssetPathsStayInTheirFolders) {
    testutil::AssetFixture tree;
    testutil::TempDir work;
    // Dumps go to a path relative to the working directory, so the test moves into a temporary
    // folder that it can count files in. Locals are destroyed in reverse order, so cwd goes before
    // the folder it points into; keep work declared first.
    testutil::ScopedCwd cwd(work.path());
    testutil::LogCapture log;
    VoxelSprite small(glm::ivec3(1, 2, 3));
    // Three different side lengths and four different channel values make a swapped axis or
    // channel show up after loading. The marked voxel is the far corner of the 1 × 2 × 3 sprite.
    small.at(0, 1, 2) = RGBABytes{1, 2, 3, 4};
    tree.text("sprites/small.vsp", vspBytes(small));
    tree.text("sprites/broken.vsp", "VSP");
    // This file holds a valid sprite, so a refusal below comes from where it lies and not from
    // what it contains.
    testutil::writeFile((work.path() / "outside.vsp").string(), vspBytes(small));
    // The link makes sprites/leak/outside.vsp look like a path inside the assets although it leads
    // out of them. A check of the text for ".." alone would let it through.
    fs::create_directory_symlink(work.path(), tree.path("sprites/leak"));

    BlockSpriteDesigner designer("tester");
    EXPECT_EQ(run(designer, "local s = vsp_from_assets('sprites/small.vsp') return s .. ':' .. vsp_get_voxel(s, 0, 1, 2)"),
              "1:67305985");
    // Four ways out of the asset folder: a leading "..", an absolute path, a symbolic link, and
    // ".." after a folder that does exist. Each must give id 0 and one log line that quotes the
    // path.
    for (const char* path : {"../outside.vsp", "/etc/passwd", "sprites/leak/outside.vsp", "sprites/../../outside.vsp"}) {
        EXPECT_EQ(run(designer, std::string("return vsp_from_assets('") + path + "')"), "0") << path;
        EXPECT_EQ(log.with(std::string("vsp_from_assets() refused the path '") + path + "'").size(), 1u) << path;
    }
    // The path is allowed here but the three bytes are no complete sprite, so the message is the
    // one for a failed load, with the full path in the tree.
    EXPECT_EQ(run(designer, "return vsp_from_assets('sprites/broken.vsp')"), "0");
    EXPECT_EQ(log.with("Failed to load VSP file requested by script: '" + tree.path("sprites/broken.vsp") + "'.").size(), 1u);
    // Id 1 went to small.vsp. Getting 2 now means that none of the five failed loads moved the
    // counter.
    EXPECT_EQ(run(designer, "return vsp_new(1, 1, 1)"), "2") << "failed loads use up no id";

    // Sprite 1 is still the one loaded by the first script, since the designer keeps its sprites
    // between runs. The dump lands in a folder named after the block.
    EXPECT_EQ(run(designer, "vsp_dump(1, 'good_name-1.vsp') return 'ok'"), "ok");
    VoxelSprite dumped;
    ASSERT_TRUE(dumped.loadFromVSP("dumps/from-design/tester/good_name-1.vsp"));
    EXPECT_EQ(dumped, small);
    // A refused name is logged but raises no Lua error, so the script still runs on to its 'ok'.
    for (const char* name : {"", ".hidden", "../escape", "a/b", "/tmp/x", "sp ace"}) {
        EXPECT_EQ(run(designer, std::string("vsp_dump(1, '") + name + "') return 'ok'"), "ok");
        EXPECT_EQ(log.with(std::string("Invalid name passed to vsp_dump(): '") + name + "'.").size(), 1u) << name;
    }
    // Adds 1 for each regular file at any depth, as a bool converts to 0 or 1; the folders made
    // for the dump are not counted.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(work.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "only outside.vsp and the one good dump";
}

TEST(BlockSpriteDesignerTest, HostileScriptsEndInScriptErrors) {
    testutil::AssetFixture tree;
    tree.text("secret.txt", "secret");
    // Sizes and positions are checked as 32-bit numbers. (1 << 32) + 8 wraps to 8, so the first
    // vsp_new of that row succeeds, and 1 << 31 wraps to -2147483648, which the range check of the
    // second call refuses. For a box, a high side of 8 would still fit a sprite of size 8, 9 does
    // not, and a low side of 5 with a high side of 2 is refused as well.
    const struct {
        const char* script;
        const char* error; // part of the Lua error
    } cases[] = {
        {"dofile('secret.txt')", "attempt to call a nil value (global 'dofile')"},
        {"loadfile('secret.txt')", "attempt to call a nil value (global 'loadfile')"},
        {"io.open('secret.txt')", "attempt to index a nil value (global 'io')"},
        {"os.execute('true')", "attempt to index a nil value (global 'os')"},
        {"require('os')", "attempt to call a nil value (global 'require')"},
        {"assert(load(string.dump(function() end)))()", "attempt to load a binary chunk"},
        {"vsp_new(65, 1, 1)", "vsp_new() given the size (65, 1, 1); each size must lie between 0 and 64."},
        {"vsp_new(1, -1, 1)", "vsp_new() given the size (1, -1, 1)"},
        {"vsp_new(100000, 100000, 100000)", "vsp_new() given the size (100000, 100000, 100000)"},
        {"vsp_new((1 << 32) + 8, 8, 8) vsp_new(8, 8, (1 << 31))", "vsp_new() given the size (8, 8, -2147483648)"},
        {"local s = vsp_new(8, 8, 8) vsp_set_voxel(s, 8, 0, 0, WHITE)", "vsp_set_voxel() given the voxel (8, 0, 0), outside"},
        {"local s = vsp_new(8, 8, 8) vsp_set_voxel(s, 0, -1, 0, WHITE)", "vsp_set_voxel() given the voxel (0, -1, 0)"},
        {"local s = vsp_new(8, 8, 8) vsp_set_voxel(s, 0, 0, 1 << 30, WHITE)", "vsp_set_voxel() given the voxel"},
        {"local s = vsp_new(8, 8, 8) return vsp_get_voxel(s, 0, 0, 8)", "vsp_get_voxel() given the voxel (0, 0, 8)"},
        {"local s = vsp_new(8, 8, 8) vsp_fill_box(s, {[0] = 0, [1] = 9, [2] = 0, [3] = 1, [4] = 0, [5] = 1}, WHITE)",
         "vsp_fill_box() given the box (0, 0, 0)-(9, 1, 1), outside the sprite of size (8, 8, 8)."},
        {"local s = vsp_new(8, 8, 8) vsp_fill_box(s, {[0] = -3, [1] = 1, [2] = 0, [3] = 1, [4] = 0, [5] = 1}, WHITE)",
         "vsp_fill_box() given the box (-3, 0, 0)"},
        {"local s = vsp_new(8, 8, 8) vsp_fill_box(s, {[0] = 5, [1] = 2, [2] = 0, [3] = 1, [4] = 0, [5] = 1}, WHITE)",
         "vsp_fill_box() given the box (5, 0, 0)-(2, 1, 1)"},
        {"local s = vsp_new(8, 8, 8) vsp_fill_box(s, {[0] = 0, [1] = 1, [2] = 0, [3] = 1, [4] = 0}, WHITE)",
         "vsp_fill_box() given a box without side 5."},
        {"local s = vsp_new(8, 8, 8) vsp_from_cropped(s, 0, 0, 0, 100000, 100000, 100000)",
         "vsp_from_cropped() given the size (100000, 100000, 100000)"},
        {"local s = vsp_new(8, 8, 8) vsp_from_cropped(s, 0, 0, 0, -1, 1, 1)", "vsp_from_cropped() given the size (-1, 1, 1)"},
    };
    for (const auto& c : cases) {
        BlockSpriteDesigner designer("tester");
        std::string result = run(designer, c.script);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.script << " -> " << result;
        // Searches anywhere in the text because Lua puts the chunk name and line in front of the
        // message.
        EXPECT_NE(result.find(c.error), std::string::npos) << c.script << " -> " << result;
    }
}

// A design script that does not load, raises an error or gives a box a side
// outside 0 to 5 ends the process with exit code 1 after its message, which
// names the script: a broken asset, not a fault of the program.
TEST(BlockSpriteDesignerDeathTest, FailingScriptsAndBadBoxSidesEndTheProcess) {
    testutil::AssetFixture tree;
    const struct {
        // Serves as block name, folder and file prefix at once: "broken" gives
        // blocksprites/broken/brokenDesign.lua, which is where the designer looks.
        const char* name;
        const char* script;
        const char* error; // the end of the message
    } cases[] = {
        {"broken", "vsp_new(1000, 1, 1)",
         "brokenDesign.lua:1: vsp_new() given the size (1000, 1, 1); each size must lie between 0 and 64."},
        {"unloadable", "local = 1", "unloadableDesign.lua:1: <name> expected near '='"},
        {"escaping", "dofile('/etc/passwd')", "escapingDesign.lua:1: attempt to call a nil value (global 'dofile')"},
        {"sided", "vsp_fill_box(vsp_new(2, 2, 2), {[6] = 1}, WHITE)",
         "sidedDesign.lua:1: BoundingBox::getSideValue() given invalid side number"},
    };
    for (const auto& c : cases) {
        tree.text(formatString("blocksprites/$+/$+Design.lua", c.name, c.name), c.script);
        // The designer is built and run inside the lambda because execute() does not return for
        // these scripts; the helper hands back the message that the stop produced.
        const std::string message = testutil::stopMessageOf([&] { BlockSpriteDesigner(c.name).execute(); });
        EXPECT_EQ(message.rfind("Failed to execute design script: ", 0), 0u) << message;
        const std::string tail = c.error;
        // An ends-with test. The size check comes first because the subtraction is unsigned: for a
        // message shorter than the tail it would wrap to a huge position and substr would throw. A
        // short message is compared whole instead, so the failure prints it.
        EXPECT_EQ(message.size() >= tail.size() ? message.substr(message.size() - tail.size()) : message, tail);
    }
}

// A design script that would run or grow for ever stops the loading with the
// design-script failure, naming the script and the limit it passed.
TEST(BlockSpriteDesignerDeathTest, ScriptsPastTheirLimitsEndTheLoading) {
    testutil::AssetFixture tree;
    // All rows share one path, and the file is rewritten before each run.
    const std::string script = "blocksprites/endless/endlessDesign.lua";
    // This message and the next follow the script's name directly, without a line number. Those
    // from vsp_new, export_frame and set_frame_duration are raised by a call in the script and
    // carry ":1:".
    const std::string budget = "the script ran past its budget of 100000000 instructions";
    const std::string memory = "the script ran past its memory cap of 64 MiB";
    // A separate limit from the one on Lua's memory, for what scripts make the designer hold. A
    // sprite of 64 × 64 × 64 voxels at four bytes takes 1 MiB, so the vsp_new loop reaches it
    // after roughly 64 rounds while Lua itself holds next to nothing.
    const std::string held = "(): the design script's sprites, frames and state names would take more than 64 MiB.";
    const struct {
        // The rows reach the limits by different means. The function calling itself is a tail
        // call, which uses no stack, so the budget has to stop it. The state names are 1 MiB each
        // and differ by the number at their end, so each makes a new entry. string.find looks for
        // a 'b' that is not there and tries the countless ways to share out the 'a's within one
        // library call, which must count against the budget too.
        const char* script;
        std::string error; // the end of the message, after the script's name
    } cases[] = {
        {"while true do end", ": " + budget},
        {"local function f(n) return f(n + 1) end f(1)", ": " + budget},
        {"local t = {} for i = 1, 1e9 do t[i] = i end", ": " + memory},
        {"for i = 1, 1e9 do vsp_new(64, 64, 64) end", ":1: vsp_new" + held},
        {"local s = vsp_new(8, 8, 8) for i = 1, 1e9 do export_frame('s', {colormap = s}) end", ":1: export_frame" + held},
        {"for i = 1, 1e9 do set_frame_duration(string.rep('n', 1 << 20) .. i, 1) end", ":1: set_frame_duration" + held},
        {"string.find(('a'):rep(28), ('a-'):rep(14) .. 'b')", ": " + budget},
    };
    for (const auto& c : cases) {
        tree.text(script, c.script);
        // A script that does not end is stopped by the alarm, and the message is missing.
        std::string message = testutil::stopMessageOf([] {
            alarm(60);
            BlockSpriteDesigner("endless").execute();
        });
        EXPECT_EQ(message.rfind("Failed to execute design script: ", 0), 0u) << c.script << " -> " << message;
        // Lua shortens a long path at its front; its end names the script.
        const std::string tail = "endlessDesign.lua" + c.error;
        EXPECT_EQ(message.size() >= tail.size() ? message.substr(message.size() - tail.size()) : message, tail)
            << c.script;
    }
    // Sprites given back make room again.
    tree.text(script, "for i = 1, 1000 do vsp_delete(vsp_new(64, 64, 64)) end");
    // The loop creates about 1000 MiB in total but holds one sprite at a time, so it passes only
    // if vsp_delete() gives the space back to the 64 MiB limit. It runs in the test process itself
    // and needs no expectation: a script failure would end the whole run.
    BlockSpriteDesigner designer("endless");
    designer.execute();
}

} // namespace spritedesignertest
} // namespace
