/*
 * Checks how a block sprite is built in memory, dumped to a folder and read back through the asset
 * tree. The fixture gives each test its own temporary root; a test puts .vsp files below it with
 * writeMap or writeBytes and then calls readFromDir with a name relative to that root. Good maps
 * come from a seeded generator, and damaged ones are made by editing the bytes that vspOf returns.
 * A bad optional map must leave the defaults in place, while a bad colour map must end the
 * process, so those reads run inside crashLineOf and the logged line is compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "blocks/BlockSprite.h"
#include "core/AssetManager.h"
#include "support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

// Voxels take their words from the caller's generator in z, y, x order. With a fixed seed a map
// therefore depends on how many were drawn before it, and moving one call changes the later maps
// of that test.
VoxelSprite randomMap(std::mt19937& random, glm::ivec3 size = glm::ivec3(8)) {
    VoxelSprite map(size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                // The mask clears the top byte, which holds the alpha, and leaves the colour
                // bytes: 0x12345678 divides by 4 and becomes 0x00345678. Some voxels are thus
                // transparent yet coloured, and a round trip has to keep that hidden colour too.
                uint32_t word = random();
                // A quarter of the voxels empty, the rest of any alpha.
                if (word % 4 == 0) word &= 0x00FFFFFF;
                map.at(x, y, z) = VoxelSprite::colorOfWord(word);
            }
    return map;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a test reads them. Binary mode and the string's own length keep zero bytes and line
    // ends as they are.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The "[CRASH]" line of a body that must end the process through crash.
std::string crashLineOf(const std::function<void()>& body) {
    std::string log = testutil::crashLogOf(body);
    // Without the marker the whole log comes back, so a failed comparison prints what the body
    // really logged. If the line has no newline, the length wraps to a huge count and substr stops
    // at the end of the log.
    size_t at = log.find("[CRASH] ");
    return at == std::string::npos ? log : log.substr(at, log.find('\n', at) - at);
}

std::string vspOf(const VoxelSprite& sprite) {
    std::vector<uint8_t> bytes;
    sprite.encodeVSP(bytes);
    return std::string(bytes.begin(), bytes.end());
}

// An asset tree in a fresh folder, the asset manager pointed at it.
class BlockSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable has to be set before init, which points the manager at this test's folder.
        setenv("KELMORVANE_ASSETS_DIR", root.path().c_str(), 1);
        assets.init();
    }
    void TearDown() override {
        unsetenv("KELMORVANE_ASSETS_DIR");
        // The manager is global, so it is reset here; otherwise it would still refer to the folder
        // of a finished test.
        assets = AssetManager();
    }

    fs::path assetPath(const std::string& name) const { return root.path() / name; }
    void writeMap(const std::string& name, const VoxelSprite& map) const { writeBytes(assetPath(name), vspOf(map)); }

    testutil::TempDir root;
};

TEST_F(BlockSpriteTest, NewFramesAndOpacity) {
    BlockSprite sprite;
    EXPECT_TRUE(sprite.isFullyOpaque()) << "no frames";
    EXPECT_EQ(sprite.frameDuration, 125);
    EXPECT_TRUE(sprite.collisionMask.isSingularity());

    BlockSprite::Frame& frame = sprite.addFrame();
    for (const VoxelSprite* map : {&frame.colorMap, &frame.lightSpecularMap, &frame.biasMap, &frame.refractMap})
        EXPECT_EQ(map->getSize(), glm::ivec3(8));
    EXPECT_EQ(frame.colorMap.at(3, 4, 5), RGBABytes{});
    // A fresh refraction map is not zero, unlike the colour map checked above, so a default frame
    // cannot be replaced by zeroed maps.
    EXPECT_EQ(frame.refractMap.at(7, 0, 7), (RGBABytes{0, 26, 0, 0}));

    // The shell is made of the voxels with a coordinate of 0 or 7. (7, 3, 4) lies on it and breaks
    // opacity; (6, 6, 6) is one step inside and does not count, since the solid shell hides it.
    const struct {
        const char* what;
        glm::ivec3 hole; // a voxel of the second frame left transparent
        bool opaque;
    } cases[] = {
        {"hole at a corner", {0, 0, 0}, false},
        {"hole on a face", {7, 3, 4}, false},
        {"hole inside", {3, 3, 3}, true},
        {"hole inside, next to the shell", {6, 6, 6}, true},
    };
    for (const auto& c : cases) {
        BlockSprite opaque;
        opaque.addFrame().colorMap.fill({9, 9, 9, 255});
        opaque.addFrame().colorMap.fill({9, 9, 9, 255});
        // Alpha 254 is just one below full, and the first frame stays solid. A check that accepted
        // nearly opaque voxels, or that looked at the first frame alone, would fail here.
        opaque.frames[1].colorMap.at(c.hole) = RGBABytes{9, 9, 9, 254};
        EXPECT_EQ(opaque.isFullyOpaque(), c.opaque) << c.what;
    }
}

TEST_F(BlockSpriteTest, DumpThenReadGivesTheSameSpriteFrameForFrame) {
    std::mt19937 random(42);
    BlockSprite sprite;
    for (int i = 0; i < 4; ++i) {
        BlockSprite::Frame& frame = sprite.addFrame();
        frame.colorMap = randomMap(random);
        frame.lightSpecularMap = randomMap(random);
        frame.biasMap = randomMap(random);
        frame.refractMap = randomMap(random);
    }
    sprite.collisionMask = randomMap(random);

    // The dump takes a real file path, while readFromDir below takes the name inside the asset
    // tree; both lead to the same folder.
    sprite.dumpToDir(assetPath("blocksprites/thing/default").string());
    for (const char* file : {"frame0/0-colormap.vsp", "frame0/0-lightmap.vsp", "frame0/0-specularmap.vsp",
                             "frame0/0-biasmap.vsp", "frame0/0-refractmap.vsp", "frame3/3-colormap.vsp",
                             "collisionMask.vsp"})
        EXPECT_TRUE(fs::exists(assetPath("blocksprites/thing/default") / file)) << file;
    EXPECT_FALSE(fs::exists(assetPath("blocksprites/thing/default/frame4")));

    // The light map carries the colour map's alpha; the specular map holds
    // the strength as grey.
    VoxelSprite light, specular;
    ASSERT_TRUE(light.loadFromVSP(assetPath("blocksprites/thing/default/frame1/1-lightmap.vsp")));
    ASSERT_TRUE(specular.loadFromVSP(assetPath("blocksprites/thing/default/frame1/1-specularmap.vsp")));
    // One voxel of the combined map holds the light in r, g, b and the specular strength in a.
    // Light (10, 20, 30) with strength 40 and a colour alpha of 200 is written as (10, 20, 30,
    // 200) and (40, 40, 40, 200), and reading must join the two again.
    RGBABytes source = sprite.frames[1].lightSpecularMap.at(2, 5, 7);
    uint8_t alpha = sprite.frames[1].colorMap.at(2, 5, 7).a;
    EXPECT_EQ(light.at(2, 5, 7), (RGBABytes{source.r, source.g, source.b, alpha}));
    EXPECT_EQ(specular.at(2, 5, 7), (RGBABytes{source.a, source.a, source.a, alpha}));

    BlockSprite read;
    read.readFromDir("blocksprites/thing/default");
    ASSERT_EQ(read.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(read.frames[i], sprite.frames[i]) << "frame " << i;
    EXPECT_EQ(read.collisionMask, sprite.collisionMask);
}

TEST_F(BlockSpriteTest, ReadsConsecutiveFramesAndOptionalMaps) {
    std::mt19937 random(1);
    VoxelSprite color0 = randomMap(random), color1 = randomMap(random), color3 = randomMap(random);
    writeMap("only/frame0/0-colormap.vsp", color0);
    writeMap("gap/frame0/0-colormap.vsp", color0);
    writeMap("gap/frame1/1-colormap.vsp", color1);
    writeMap("gap/frame3/3-colormap.vsp", color3);
    VoxelSprite mask = randomMap(random);
    writeMap("maskonly/collisionMask.vsp", mask);

    BlockSprite only;
    only.readFromDir("only");
    ASSERT_EQ(only.frames.size(), 1u);
    // A default frame with just the colour map replaced is what a folder without optional maps
    // must give, so the comparison also covers the light, bias and refraction defaults.
    BlockSprite::Frame defaults;
    defaults.colorMap = color0;
    EXPECT_EQ(only.frames[0], defaults);
    EXPECT_TRUE(only.collisionMask.isSingularity());

    BlockSprite gap;
    gap.readFromDir("gap");
    // Frame 2 is absent, so reading stops after frame 1 and the existing frame 3 is never reached.
    ASSERT_EQ(gap.frames.size(), 2u);
    EXPECT_EQ(gap.frames[1].colorMap, color1);

    BlockSprite maskOnly;
    maskOnly.readFromDir("maskonly");
    EXPECT_TRUE(maskOnly.frames.empty());
    EXPECT_EQ(maskOnly.collisionMask, mask);

    BlockSprite missing;
    missing.readFromDir("nothing/here");
    EXPECT_TRUE(missing.frames.empty());
    EXPECT_TRUE(missing.collisionMask.isSingularity());
}

// A damaged or odd optional map keeps the frame's default; the read goes on.
TEST_F(BlockSpriteTest, UnusableOptionalMapsKeepTheirDefaults) {
    std::mt19937 random(2);
    const VoxelSprite color = randomMap(random);
    std::string good = vspOf(randomMap(random));
    // The cases fall into two groups: bytes that do not decode, such as a wrong length in either
    // direction, and well-formed maps whose size is not 8 × 8 × 8. In the oversized header 0x41
    // makes the first size 65.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 1)},
        {"one byte extra", good + "x"},
        {"bad magic", "VSX" + good.substr(3)},
        {"oversized header", vspOf(VoxelSprite({8, 8, 8})).replace(4, 1, "\x41")},
        {"smaller map", vspOf(randomMap(random, {2, 2, 2}))},
        {"larger map", vspOf(randomMap(random, {64, 8, 8}))},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = std::string("odd/") + c.what;
        writeMap(dir + "/frame0/0-colormap.vsp", color);
        // The same bytes serve as each optional map and as the collision mask, next to a good
        // colour map, so one read covers the five files.
        for (const char* kind : {"lightmap", "specularmap", "biasmap", "refractmap"})
            writeBytes(assetPath(dir + "/frame0/0-" + kind + ".vsp"), c.bytes);
        writeBytes(assetPath(dir + "/collisionMask.vsp"), c.bytes);

        BlockSprite sprite;
        sprite.readFromDir(dir);
        ASSERT_EQ(sprite.frames.size(), 1u);
        BlockSprite::Frame defaults;
        defaults.colorMap = color;
        EXPECT_EQ(sprite.frames[0], defaults);
        EXPECT_TRUE(sprite.collisionMask.isSingularity());
    }
}

// A required colour map that cannot serve, and a directory with more frames
// than a block sprite can have, stop loading with a message naming the file.
TEST_F(BlockSpriteTest, HostileColourMapsAndFrameCountsAreFatal) {
    std::mt19937 random(3);
    std::string good = vspOf(randomMap(random));
    // A file that cannot be decoded and a file that decodes to the wrong size end with different
    // messages. The flat map belongs to the second group: a size of zero decodes and is refused
    // afterwards.
    const std::string failed = "[CRASH] Failed to load required voxel sprite file '";
    const std::string wrongSize = "[CRASH] The voxel sprite file '";
    const struct {
        const char* what;
        std::string bytes;
        std::string start, end; // of the crash line; the path between them is the child's own
    } cases[] = {
        {"truncated", good.substr(0, 100), failed, "/frame0/0-colormap.vsp'!"},
        {"empty", "", failed, "/frame0/0-colormap.vsp'!"},
        {"size above 64", vspOf(VoxelSprite({8, 8, 8})).replace(8, 1, "\x41"), failed, "-colormap.vsp'!"},
        {"negative size", vspOf(VoxelSprite({8, 8, 8})).replace(15, 1, "\xFF"), failed, "-colormap.vsp'!"},
        {"smaller map", vspOf(randomMap(random, {4, 4, 4})), wrongSize,
         "/frame0/0-colormap.vsp' has the size (4, 4, 4); a block sprite's maps are 8 × 8 × 8."},
        {"flat map", vspOf(VoxelSprite({8, 8, 0})), wrongSize, "has the size (8, 8, 0); a block sprite's maps are 8 × 8 × 8."},
        {"larger map", vspOf(randomMap(random, {64, 64, 64})), wrongSize,
         "has the size (64, 64, 64); a block sprite's maps are 8 × 8 × 8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = std::string("bad/") + c.what;
        writeBytes(assetPath(dir + "/frame0/0-colormap.vsp"), c.bytes);
        std::string line = crashLineOf([&] { BlockSprite().readFromDir(dir); });
        EXPECT_TRUE(line.starts_with(c.start)) << line;
        EXPECT_TRUE(line.ends_with(c.end)) << line;
    }

    // The loop writes frames 0 to 16, which is 17 folders and one above the limit. Removing
    // frame16 leaves exactly 16, which must load, so both sides of the limit are checked.
    for (int i = 0; i <= 16; ++i)
        writeMap("many/frame" + std::to_string(i) + "/" + std::to_string(i) + "-colormap.vsp", VoxelSprite(glm::ivec3(8)));
    std::string line = crashLineOf([&] { BlockSprite().readFromDir("many"); });
    EXPECT_TRUE(line.starts_with("[CRASH] The sprite directory '")) << line;
    EXPECT_TRUE(line.ends_with("/many' holds more than 16 frames.")) << line;
    fs::remove_all(assetPath("many/frame16"));
    BlockSprite sixteen;
    sixteen.readFromDir("many");
    EXPECT_EQ(sixteen.frames.size(), 16u);
}

} // namespace
