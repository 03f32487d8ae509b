// The generated asset tree: every asset the game names is there and loads,
// generation is deterministic, and the build does not regenerate an
// up-to-date tree.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "render/AudioOutput.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/CreditsDisplay.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;
// Checks the generated assets under Tree in three ways: by reading them with the game's own
// loaders, by generating a second tree and comparing bytes, and by asking the build tool what the
// tree depends on. The GeneratedTree tests share the global asset manager, which the fixture
// points at Tree before a test and back at "assets" after it. Material, credits and sound names
// come from the game's own tables, so an entry added there is checked without an edit here. Block
// textures and sprites are listed by hand, and a new one has to be added to the lists.
const std::string Tree = KELMORVANE_GENERATED_ASSETS;

// Binary mode keeps the bytes as they are on disk, which the byte comparisons and size checks rely
// on. A file that cannot be opened gives an empty string, so it shows up as a mismatch and not as
// an error of its own.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points the asset manager at the generated tree for one test.
class GeneratedTree : public ::testing::Test {
protected:
    // The variable is set before init, so that init can find Tree through it.
    void SetUp() override {
        setenv("KELMORVANE_ASSETS_DIR", Tree.c_str(), 1);
        assets.init();
    }
    // The manager outlives the test, so it is initialised once more on the plain "assets" folder.
    // The variable is removed last, so that later tests and the programs they start do not inherit
    // it.
    void TearDown() override {
        unsetenv("KELMORVANE_ASSETS_DIR");
        setenv("KELMORVANE_ASSETS_DIR", "assets", 1);
        assets.init();
        unsetenv("KELMORVANE_ASSETS_DIR");
    }
};

// Collects all names in one list and checks them at the end with EXPECT, so a single run reports
// each missing asset. Existence is the whole check here; whether files decode is left to the tests
// below.
TEST_F(GeneratedTree, EveryNamedAssetIsPresent) {
    std::vector<std::string> names = {
        "logo.png",
        "animations/logo/1.png",
        "animations/pinging/1.png",
        "fonts/generic/generic.def",
        "fonts/counter/counter.def",
        // The loading screen's list names this avatar too.
        "images/tavrelAvatar.png",
    };
    // These are JPEG files, unlike the PNG textures around them: "right" gives
    // "cubemaps/sunmap/right.jpg".
    for (const char* face : {"right", "left", "top", "bottom", "front", "back"})
        names.push_back(std::string("cubemaps/sunmap/") + face + ".jpg");
    for (const char* sprite : {"player", "cracks1", "cracks2", "cracks3", "cracks4", "cracks5", "cracks6", "cracks7",
                               "miningRigAxelX", "miningRigAxelY", "miningRigJoint", "miningRigLaser", "miningRigPipe"})
        names.push_back(std::string("sprites/") + sprite + ".vsp");
    // Block face textures that the block kinds name.
    for (const char* texture :
         {"sand", "clay", "stone", "basalt", "marble", "limestone", "granite", "ringwoodite", "emerald", "planks", "bricks",
          "stoneBricks", "marbleBricks", "basaltBricks", "limestoneBricks", "graniteBricks", "emeraldBricks", "lapis",
          "chemicalReactor/burnt", "pebble", "glass", "mirror", "temperedGlass", "dirt", "grass/side", "grass/top", "leaves",
          "mapleLeaves", "crateSide", "crateTopBottom", "grindingBowlSide", "grindingBowlTop", "constructTableSide",
          "constructTableBottom", "constructTableTop", "blob", "blobFront", "ruzu", "ruzuFront", "crystals/lapis",
          "crystals/quartz", "crystals/emerald", "chain", "copperWire", "fluidPipe", "torchSide", "torchTop", "torchBottom",
          "fluid/water", "fluid/oil", "fluid/petrol", "fluid/refu", "fluid/plutonium", "accumulatorOutput",
          "combustionGenerator/front", "combustionGenerator/frontOn", "combustionGenerator/output", "combustionGenerator/side",
          "combustionGenerator/top", "dynamo/icon", "dynamo/side", "dynamo/bottom", "blockPlacer/icon", "blockPlacer/side",
          "blockPlacer/top", "blockPlacer/bottom", "blockPlacer/placing", "engineeringTable/top", "engineeringTable/side",
          "engineeringTable/bottom", "engineeringTable/electricInput", "incinerator/icon", "incinerator/side",
          "incinerator/top", "incinerator/bottom", "itemExtractor/side", "itemExtractor/electricInput", "itemExtractor/data",
          "itemExtractor/output", "logicBox/side", "logicBox/dataInput", "logicBox/dataOutput", "oilRefinery/side",
          "oilRefinery/top", "oilRefinery/input", "oilRefinery/output", "oilRefinery/electricInput", "pump/side", "pump/input",
          "pump/output", "pump/electricInput", "quartzClock/side", "quartzClock/top", "quartzClock/bottom",
          "quartzClock/dataOutput", "steamGenerator/top", "steamGenerator/output", "steamGenerator/front",
          "steamGenerator/frontOn", "brownBricks", "nuclearReactor/dormant", "nuclearReactor/reacting", "pot/stone/top",
          "pot/iron/top"})
        names.push_back(std::string("blocktex/") + texture + ".png");
    // Wood and face are joined without a slash: "oak" and "LogSide" give
    // "blocktex/oakLogSide.png". Six woods with two faces make 12 names.
    for (const char* wood : {"oak", "birch", "rubber", "pine", "maple", "apple"})
        for (const char* face : {"LogSide", "LogTopBottom"}) names.push_back(std::string("blocktex/") + wood + face + ".png");
    for (const char* ore : {"copper", "iron", "lead", "tin", "silver", "uranium", "nickel", "diamond", "gold", "coal", "silicon"})
        names.push_back(std::string("blocktex/ore/") + ore + ".png");
    // 26 colours with two kinds make 52 names, such as "blocktex/darkGreenBricks.png".
    for (const char* colour : {"blue", "red", "green", "lime", "darkGreen", "yellowGreen", "yellow", "brown", "black", "magenta",
                               "cyan", "lightRed", "lightYellow", "coral", "orange", "darkYellow", "teal", "darkBlue", "pink",
                               "darkPink", "redOrange", "darkRed", "darkBrown", "violet", "purple", "white"})
        for (const char* kind : {"Bricks", "Glass"}) names.push_back(std::string("blocktex/") + colour + kind + ".png");
    // Barrels have a folder for each tier, as in "blocktex/barrel/wooden/side.png".
    for (const char* tier : {"wooden", "steel", "lead"})
        for (const char* face : {"side", "top", "bottom"}) names.push_back(std::string("blocktex/barrel/") + tier + "/" + face + ".png");
    // Pot sides are numbered from 0 to 7, "side0" to "side7"; the pots' tops are in the block face
    // list above.
    for (const char* material : {"stone", "iron"})
        for (int i = 0; i < 8; ++i) names.push_back(std::string("blocktex/pot/") + material + "/side" + std::to_string(i) + ".png");
    for (const char* kind : {"oyster", "agaric", "mycena"})
        for (const char* part : {"top", "bottom", "icon", "profile"})
            names.push_back(std::string("blocktex/mushrooms/") + kind + "/" + part + ".png");

    // A page's asset is already a path in the tree and goes in as it stands, while a material's
    // name still needs its folder and extension.
    for (const CreditsDisplay::PageSource& page : CreditsDisplay::pageSources()) names.push_back(page.asset);
    for (const auto& [name, material] : Material::materialTable()) names.push_back("images/" + name + ".png");
// The sound list macro applies this to each sound. "#n" turns the name into a string literal,
// which joins its neighbours into one path; the semicolon is in here because the list is used as a
// bare line.
#define KELMORVANE_SOUND_NAME(n) names.push_back("sounds/" #n ".wav");
    KELMORVANE_SOUNDS(KELMORVANE_SOUND_NAME)
#undef KELMORVANE_SOUND_NAME

    for (const std::string& name : names) EXPECT_TRUE(assets.exists(name)) << name;
}

// The credits' SDL page is the one of the SDL the client runs on, with that
// library's licence.
TEST_F(GeneratedTree, CreditsNameTheSdlTheBuildLinks) {
    // SDL_GetVersion reports the library in use at run time, not the headers compiled against.
    // With major version 2 the name looked for below is "SDL2".
    SDL_version linked;
    SDL_GetVersion(&linked);
    const std::string sdl = "SDL" + std::to_string(linked.major);
    const CreditsDisplay::PageSource* sdlPage = nullptr;
    // rfind with position 0 is a prefix test, so a title that merely contains "SDL" further on
    // does not count. The assertion after the loop guards the pointer before it is read.
    for (const CreditsDisplay::PageSource& page : CreditsDisplay::pageSources())
        if (std::string(page.title).rfind("SDL", 0) == 0) sdlPage = &page;
    ASSERT_NE(sdlPage, nullptr);
    EXPECT_EQ(std::string(sdlPage->title), sdl + " License");
    // Lines are broken for the page's column: compare the words.
    auto words = [](std::string text) {
        // Newlines become spaces first; then a space is kept only after a character that is not
        // one. Runs shrink to one space and leading spaces vanish, so "a\n  b" turns into "a b"
        // and a phrase is found wherever its line was broken.
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::string joined;
        for (char c : text)
            if (c != ' ' || (!joined.empty() && joined.back() != ' ')) joined += c;
        return joined;
    };
    const std::string licence = words(readAll(assets.resolve(sdlPage->asset)));
    EXPECT_NE(licence.find("Simple DirectMedia Layer (" + sdl + ")"), std::string::npos) << licence;
    EXPECT_NE(licence.find("Sam Lantinga"), std::string::npos) << licence;
    EXPECT_NE(licence.find("This software is provided 'as-is', without any express or implied warranty."),
              std::string::npos)
        << licence;
    // The comma ends the name, so "SDL2" is not found inside a longer one such as "SDL20". The
    // text goes through the same folding, as the phrase may be split over two lines.
    EXPECT_NE(words(readAll(assets.resolve("credits/credits.txt"))).find("built on " + sdl + ","), std::string::npos);
}

TEST_F(GeneratedTree, ImagesDecodeAtTheSizesTheirWidgetsCut) {
    // The table's images only have to decode here; exact sizes are demanded just for the sheets
    // listed below.
    for (const auto& [name, material] : Material::materialTable())
        EXPECT_TRUE(Bitmap::fromFile(assets.resolve("images/" + name + ".png"))) << name;
    // Sizes are width, then height, in pixels. When a sheet is redrawn at another size, its entry
    // here has to change with it.
    struct Sheet {
        const char* name;
        glm::uvec2 size;
    } sheets[] = {{"images/switchUI.png", {81, 16}},      {"images/scancodePicker.png", {64, 36}},
                  {"images/progress.png", {10, 16}},      {"images/flameStatus.png", {8, 24}},
                  {"images/potTemperature.png", {64, 16}}, {"images/mapPinTop.png", {8, 4}},
                  {"images/mapPinBottom.png", {8, 4}},    {"images/crosshair.png", {5, 5}},
                  {"logo.png", {64, 64}},                  {"animations/logo/1.png", {64, 64}}};
    for (const Sheet& sheet : sheets) {
        std::optional<Bitmap> bitmap = Bitmap::fromFile(assets.resolve(sheet.name));
        // This has to be an ASSERT, because the next line dereferences the result. It ends the
        // whole test, so sheets after a broken one are not looked at in that run.
        ASSERT_TRUE(bitmap) << sheet.name;
        EXPECT_EQ(bitmap->getSize(), sheet.size) << sheet.name;
    }
    // The right face is the yardstick for the other five. No fixed size is asked for, only that
    // all six agree, as the faces of a cube map must.
    std::optional<Bitmap> first = Bitmap::fromFile(assets.resolve("cubemaps/sunmap/right.jpg"));
    ASSERT_TRUE(first);
    for (const char* face : {"left", "top", "bottom", "front", "back"}) {
        std::optional<Bitmap> other = Bitmap::fromFile(assets.resolve(std::string("cubemaps/sunmap/") + face + ".jpg"));
        ASSERT_TRUE(other) << face;
        EXPECT_EQ(other->getSize(), first->getSize()) << face;
    }
}

TEST_F(GeneratedTree, FontsLoadWithTheGlyphsTheGameNeeds) {
    Font generic, counter;
    std::atomic<uint32_t> progress{0};
    ASSERT_EQ(generic.load("generic", progress), "");
    ASSERT_EQ(counter.load("counter", progress), "");
    // Both loads count on the same progress value, so after the two of them it has to stand at 2.
    EXPECT_EQ(progress.load(), 2u);
    // The printable ASCII range, space to tilde; 0x7F is the delete control character and is left
    // out.
    for (uint64_t c = 0x20; c < 0x7F; ++c) EXPECT_NE(generic.findGlyph(c), nullptr) << c;
    // Samples from beyond ASCII: the replacement character, a filled circle, é, Ж, Ω and an emoji.
    // The emoji's code point does not fit in 16 bits, so the lookup has to work with wider values.
    for (uint64_t c : {0xFFFD, 0x25CF, 0xE9, 0x416, 0x3A9, 0x1F600}) EXPECT_NE(generic.findGlyph(c), nullptr) << std::hex << c;
    // Emoji keep their colours; letters take the drawing colour.
    EXPECT_EQ(generic.findGlyph(0x1F600)->sheet->material.getMetadataWord(), Material::FixedColor);
    EXPECT_EQ(generic.findGlyph('A')->sheet->material.getMetadataWord(), 0u);
    // Text fits the 14-pixel buttons.
    EXPECT_LE(generic.getGlyphHeight(), 12);
    // The counter font is held to less than the generic one: the ten digits and the replacement
    // character.
    for (uint64_t c = '0'; c <= '9'; ++c) EXPECT_NE(counter.findGlyph(c), nullptr) << c;
    EXPECT_NE(counter.findGlyph(0xFFFD), nullptr);
}

TEST_F(GeneratedTree, SoundsAndSpritesAreWellFormed) {
// The braces give each sound its own stream and variables, so the macro can be expanded many times
// in one function. The header must yield a channel count and bit depth for which the audio output
// has a nonzero format, and the data must not be empty.
#define KELMORVANE_CHECK_SOUND(n)                                                                     \
    {                                                                                                 \
        std::ifstream in(assets.resolve("sounds/" #n ".wav"), std::ios::binary);                      \
        uint16_t channels = 0, bits = 0;                                                              \
        int32_t rate = 0, size = 0;                                                                   \
        EXPECT_TRUE(Sound::loadHeader(in, channels, rate, bits, size)) << #n;                         \
        EXPECT_NE(AudioOutput::bufferFormat(channels, bits), 0) << #n;                                      \
        EXPECT_GT(size, 0) << #n;                                                                     \
    }
    KELMORVANE_SOUNDS(KELMORVANE_CHECK_SOUND)
#undef KELMORVANE_CHECK_SOUND
    for (const auto& entry : fs::directory_iterator(Tree + "/sprites")) {
        std::string bytes = readAll(entry.path());
        // The header takes 16 bytes: a four-byte mark and three 32-bit sizes. This stops the test
        // before the copy below could read past the end of a shorter file.
        ASSERT_GE(bytes.size(), 16u) << entry.path();
        // The length is given because the mark ends in a zero byte; without it the string would
        // stop after "VSP" and never equal four bytes.
        EXPECT_EQ(bytes.substr(0, 4), std::string("VSP\0", 4));
        uint32_t size[3];
        std::memcpy(size, bytes.data() + 4, 12);
        for (uint32_t s : size) EXPECT_LE(s, 64u) << entry.path();
        // Four bytes for each voxel follow the header: a 2 by 3 by 4 sprite has 16 + 4 * 24 = 112
        // bytes. At the limit of 64 a side the voxels take 1048576 bytes, well within 32-bit
        // arithmetic.
        EXPECT_EQ(bytes.size(), 16u + 4u * size[0] * size[1] * size[2]) << entry.path();
        // The generator writes sprites with its own writer: the engine's reader must take them.
        VoxelSprite sprite;
        ASSERT_TRUE(sprite.loadFromVSP(entry.path().string())) << entry.path();
        EXPECT_EQ(sprite.getSize(), glm::ivec3(size[0], size[1], size[2])) << entry.path();
    }
}

// The player is drawn turned so that the model's +y side looks where he looks: the face (the eyes
// and most of the head's skin) is what shows from +y, the hair what shows from −y.
TEST_F(GeneratedTree, ThePlayerModelsFaceIsOnItsPlusYSide) {
    VoxelSprite player;
    ASSERT_TRUE(player.loadFromVSP(Tree + "/sprites/player.vsp"));
    const glm::ivec3 size = player.getSize();
    // With a depth of one voxel, both sides would show the same voxels and could not be told
    // apart.
    ASSERT_GE(size.y, 2);
    struct Seen {
        int eyes = 0, skin = 0, hair = 0;
    };
    // The head (the top third) as seen from one side: the first voxel on each line along y.
    const auto seenFrom = [&](bool plusY) {
        // For each x and z in the head, walks along y from the viewer's side: downwards from
        // size.y - 1 when seen from +y, upwards from 0 otherwise. With a height of 32 the head
        // starts at z = 64 / 3 = 21.
        Seen seen;
        for (int z = size.z * 2 / 3; z < size.z; ++z)
            for (int x = 0; x < size.x; ++x)
                for (int step = 0; step < size.y; ++step) {
                    const RGBABytes c = player.at(x, plusY ? size.y - 1 - step : step, z);
                    // Empty voxels are looked through, and the break below stops at the first
                    // solid one. A line with no solid voxel adds to no count.
                    if (c.a == 0) continue;
                    // The three colour classes cannot overlap: an eye has all channels under 64,
                    // hair has red between 100 and 170, and skin has red above 200. A voxel
                    // outside them all is not counted.
                    seen.eyes += std::max({c.r, c.g, c.b}) < 64 ? 1 : 0;
                    seen.skin += c.r > 200 && c.g > 150 && c.b > 110 ? 1 : 0;
                    seen.hair += c.r > 100 && c.r < 170 && c.b < 80 ? 1 : 0;
                    break;
                }
        return seen;
    };
    const Seen front = seenFrom(true), back = seenFrom(false);
    EXPECT_GE(front.eyes, 2);
    EXPECT_EQ(back.eyes, 0);
    // A factor of two leaves room for some skin at the back and some hair at the front. The
    // comparison is strict, so a model with neither colour fails: 0 is not greater than 0.
    EXPECT_GT(front.skin, 2 * back.skin);
    EXPECT_GT(back.hair, 2 * front.hair);
}

TEST(AssetGeneratorTest, GenerationIsDeterministic) {
    testutil::TempDir dir;
    std::string out = dir.file("tree");
    // The program gets the output folder and the glyph file, the same two inputs the build rule is
    // held to below. It writes into a temporary folder, so the built tree stays untouched.
    testutil::ProcessResult run = testutil::runProgram("kelmorvane-assetgen", {out, KELMORVANE_UNIFONT_HEX}, dir.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Tree)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The path relative to Tree finds the counterpart in the new tree. If there is none, it
        // reads as empty and differs from a file with content.
        fs::path relative = fs::relative(entry.path(), Tree);
        EXPECT_EQ(readAll(entry.path()), readAll(fs::path(out) / relative)) << relative;
    }
    // The loop above goes through the built tree and would miss a file that exists only in the new
    // one; comparing the counts catches that. Folders add 0.
    size_t fresh = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) fresh += entry.is_regular_file();
    EXPECT_EQ(files, fresh);
}

TEST(AssetGeneratorTest, BuildRegeneratesOnlyWhenTheGeneratorChanges) {
    // The build's rule for the tree: its inputs are the generator program and
    // the glyph file, nothing else, so only a changed generator (or Unifont)
    // writes the tree again.
    testutil::ProcessResult query = testutil::runProgram(
        KELMORVANE_MAKE_PROGRAM, {"-C", KELMORVANE_BUILD_DIR, "-t", "query", KELMORVANE_ASSETS_STAMP}, KELMORVANE_BUILD_DIR);
    ASSERT_EQ(query.exitCode, 0) << query.err;
    std::istringstream lines(query.out);
    std::vector<std::string> inputs;
    // Tells which section of the query's output the loop is in. Only indented lines after "input:"
    // and before "outputs:" are taken, stripped of their indent: "    bin/kelmorvane-assetgen" is
    // kept as "bin/kelmorvane-assetgen".
    bool inInputs = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("input:") != std::string::npos) inInputs = true;
        else if (line.find("outputs:") != std::string::npos) inInputs = false;
        else if (inInputs && line.find("    ") == 0 && line.find("|") == std::string::npos)
            inputs.push_back(line.substr(line.find_first_not_of(' ')));  // "||" lines are order-only
    }
    // The exact count is what holds the rule to its two inputs; the two searches below then say
    // which ones they are.
    ASSERT_EQ(inputs.size(), 2u) << query.out;
    EXPECT_NE(query.out.find("bin/kelmorvane-assetgen"), std::string::npos) << query.out;
    EXPECT_NE(query.out.find("unifont.hex"), std::string::npos) << query.out;
    // And the tree is up to date: its stamp is no older than either input,
    // so building again runs nothing for it.
    auto stamp = fs::last_write_time(KELMORVANE_ASSETS_STAMP);
    for (const std::string& input : inputs) {
        // Ninja may name an input relative to the build folder, which need not be the test's
        // working folder.
        fs::path path = fs::path(input).is_absolute() ? fs::path(input) : fs::path(KELMORVANE_BUILD_DIR) / input;
        // Equal times pass, since a coarse file clock can give an input and the stamp the same
        // time.
        EXPECT_GE(stamp, fs::last_write_time(path)) << input;
    }
}

} // namespace
