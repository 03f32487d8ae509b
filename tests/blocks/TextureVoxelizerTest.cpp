/*
 * Exercises the voxelizer that turns six face images into the voxels of a block sprite. The
 * helpers write PNGs whose pixels encode their own source, so a voxel's colour tells which image,
 * column and row it came from. A test first sets up a temporary asset tree and writes images into
 * it, then gives the voxelizer bare texture names and a box, and reads back the sprite's maps.
 * Later tests cover animation frames, companion images, the fallback bitmap, the per-thread cache
 * and fatal input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "blocks/BlockSprite.h"
#include "blocks/TextureVoxelizer.h"
#include "support/AssetFixture.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"

namespace {

// The index is the face number used throughout: it sets the slot in the voxelizer's array and the
// red value 10 + index, so west is 10 and top is 15. Reordering the names breaks the expected
// colours.
const char* const faceNames[6] = {"west", "east", "south", "north", "bottom", "top"};

// Texel (u, v) of image `kind` of a face holds (kind + face, u, v, alpha).
void writeTexture(const testutil::AssetFixture& tree, const std::string& path, int code, uint32_t height,
                  uint8_t alpha = 255) {
    std::filesystem::create_directories(std::filesystem::path(tree.path(path)).parent_path());
    Bitmap image(glm::uvec2(8, height));
    for (uint32_t v = 0; v < height; ++v)
        for (uint32_t u = 0; u < 8; ++u) image.setColor({u, v}, RGBABytes{uint8_t(code), uint8_t(u), uint8_t(v), alpha});
    // ASSERT_TRUE returns from the enclosing function on failure, so this helper has to return
    // void.
    ASSERT_TRUE(image.writeToPNG(tree.path(path)));
}

// Rewrites the same six paths on each call, so a test can change the height of all faces midway.
// Animation frames are bands of 8 rows stacked downwards, so a height of 16 holds two.
void writeFaces(const testutil::AssetFixture& tree, uint32_t height = 8) {
    for (int f = 0; f < 6; ++f) writeTexture(tree, std::string("blocktex/") + faceNames[f] + ".png", 10 + f, height);
}

std::array<std::string, 6> faces() {
    std::array<std::string, 6> names;
    for (int f = 0; f < 6; ++f) names[f] = faceNames[f];
    return names;
}

// Expected colour for a face written by writeFaces. Here v counts rows of the whole image, not of
// one frame: row 3 of frame 2 is v = 19.
RGBABytes texel(int face, int u, int v) {
    return RGBABytes{uint8_t(10 + face), uint8_t(u), uint8_t(v), 255};
}

TEST(TextureVoxelizerTest, AFullBoxTakesEachVoxelFromItsFace) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    BlockSprite sprite;
    TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    ASSERT_EQ(sprite.frames.size(), 1u);
    const VoxelSprite& colors = sprite.frames[0].colorMap;

    // On the sides v is 7 - z, while u is 7 - y for west, y for east, x for south and 7 - x for
    // north. Voxel (0, 3, 5) on the west therefore reads u = 4, v = 2. Where faces meet, west and
    // east come before south and north, and those before bottom.
    const struct {
        glm::ivec3 voxel;
        int face, u, v;
    } cases[] = {
        {{0, 3, 5}, 0, 4, 2}, // west
        {{7, 3, 5}, 1, 3, 2}, // east
        {{3, 0, 5}, 2, 3, 2}, // south
        {{3, 7, 5}, 3, 4, 2}, // north
        {{4, 4, 7}, 5, 4, 3}, // top
        {{4, 4, 0}, 4, 4, 4}, // bottom
        {{4, 4, 4}, 5, 4, 3}, // inside: top
        {{0, 0, 7}, 0, 7, 0}, // corner: west wins
        {{7, 7, 0}, 1, 7, 7}, // east wins over north and bottom
        {{3, 7, 0}, 3, 4, 7}, // north wins over bottom
    };
    for (const auto& c : cases) EXPECT_EQ(colors.at(c.voxel), texel(c.face, c.u, c.v)) << c.voxel.x << c.voxel.y << c.voxel.z;
    int filled = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) filled += colors.at(x, y, z).a != 0;
    // 8 * 8 * 8 = 512: the interior is filled too, not just the shell.
    EXPECT_EQ(filled, 512);
    EXPECT_EQ(sprite.frames[0].refractMap.at(1, 1, 1), (RGBABytes{0, 26, 0, 0})) << "no refraction image: default kept";
}

TEST(TextureVoxelizerTest, ASmallBoxShowsThePartOfTheTextureOverIt) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    BlockSprite sprite;
    TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(2, 2, 2, 6, 6, 6));
    const VoxelSprite& colors = sprite.frames[0].colorMap;
    // Texels follow the position in the block, not in the box: at y = 3, z = 3 the west face reads
    // u = 7 - 3 = 4 and v = 7 - 3 = 4. The box's upper bound is exclusive, so its east face lies
    // at x = 5.
    EXPECT_EQ(colors.at(2, 3, 3), texel(0, 4, 4));
    EXPECT_EQ(colors.at(5, 3, 3), texel(1, 3, 4));
    EXPECT_EQ(colors.at(3, 3, 5), texel(5, 3, 4));
    EXPECT_EQ(colors.at(3, 3, 2), texel(4, 3, 3));
    EXPECT_EQ(colors.at(1, 3, 3), RGBABytes{}) << "outside the box";
    EXPECT_EQ(colors.at(6, 6, 6), RGBABytes{});
}

TEST(TextureVoxelizerTest, AnimationFramesComeFromTheTallestTexture) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    // Replaces the 8-row top image; the code 15 matches what texel(5, ...) expects.
    writeTexture(tree, "blocktex/top.png", 15, 32); // four frames
    BlockSprite sprite;
    TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    ASSERT_EQ(sprite.frames.size(), 4u);
    EXPECT_EQ(sprite.frames[2].colorMap.at(4, 4, 7), texel(5, 4, 3 + 16)) << "top rows 16 to 23";
    EXPECT_EQ(sprite.frames[2].colorMap.at(0, 3, 5), texel(0, 4, 2)) << "the west face's only band";

    // A sprite with more frames than the textures keeps them; textures repeat their bands.
    writeFaces(tree, 16);
    // The six frames made beforehand outnumber the two bands of a 16-row image. Frame 5 reads row
    // 2 + 5 * 8 = 42, which wraps to 42 % 16 = 10; frame 4 reads 34 % 16 = 2.
    BlockSprite six;
    for (int i = 0; i < 6; ++i) six.addFrame();
    TextureVoxelizer(faces()).makeBox(six, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    ASSERT_EQ(six.frames.size(), 6u);
    EXPECT_EQ(six.frames[5].colorMap.at(0, 3, 5), texel(0, 4, 2 + 8));
    EXPECT_EQ(six.frames[4].colorMap.at(0, 3, 5), texel(0, 4, 2));
}

TEST(TextureVoxelizerTest, CompanionImagesFillTheOtherMaps) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    // The light images carry alpha 99 so that it can't be mistaken for the result: the map's alpha
    // comes from the specular image's green, which is u, or is 0 without one.
    writeTexture(tree, "blocklm/west.png", 60, 8, 99);
    writeTexture(tree, "blocklm/east.png", 61, 8, 99);
    writeTexture(tree, "blockspecular/east.png", 71, 8);
    writeTexture(tree, "blockbias/west.png", 80, 8);
    writeTexture(tree, "blockrefract/west.png", 90, 8);
    writeTexture(tree, "blockbias/top.png", 85, 16); // not the colour image's size: ignored
    testutil::LogCapture log;
    BlockSprite sprite;
    TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    const BlockSprite::Frame& frame = sprite.frames[0];

    EXPECT_EQ(frame.lightSpecularMap.at(0, 3, 5), (RGBABytes{60, 4, 2, 0})) << "light without specular: alpha 0";
    EXPECT_EQ(frame.lightSpecularMap.at(7, 3, 5), (RGBABytes{61, 3, 2, 3})) << "specular green into alpha";
    EXPECT_EQ(frame.biasMap.at(0, 3, 5), (RGBABytes{80, 4, 2, 255}));
    EXPECT_EQ(frame.refractMap.at(0, 3, 5), (RGBABytes{90, 4, 2, 255}));
    // The top bias image has 16 rows against the colour image's 8, so it leaves the map untouched
    // and logs one warning.
    EXPECT_EQ(frame.biasMap.at(4, 4, 7), RGBABytes{});
    EXPECT_EQ(log.with("Ignoring the block texture").size(), 1u);
}

TEST(TextureVoxelizerTest, AMissingColourTextureIsTheCheckerboard) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    std::array<std::string, 6> missing;
    missing.fill("nothing");
    BlockSprite sprite;
    TextureVoxelizer(missing).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    ASSERT_EQ(sprite.frames.size(), 1u);
    // West voxel (0, 7, 7) maps to u = 7 - 7 = 0, v = 0, and (0, 3, 7) to u = 4, v = 0, which
    // falls in a square of the other colour.
    EXPECT_EQ(sprite.frames[0].colorMap.at(0, 7, 7), (RGBABytes{255, 255, 255, 255})) << "west texel (0, 0)";
    EXPECT_EQ(sprite.frames[0].colorMap.at(0, 3, 7), (RGBABytes{255, 0, 255, 255})) << "west texel (4, 0)";
    // With no cache scope open, each face loads separately, so one shared missing name still warns
    // six times.
    EXPECT_EQ(log.with("the default bitmap will be used").size(), 6u);
}

TEST(TextureVoxelizerTest, RowsWrapAroundImagesOfOtherHeights) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    // Only whole bands count as frames: 12 rows give one and 4 rows give none, yet the sprite
    // still gets a frame.
    writeTexture(tree, "blocktex/west.png", 10, 12); // one frame and a half
    writeTexture(tree, "blocktex/east.png", 11, 4);  // no whole frame
    BlockSprite sprite;
    TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    EXPECT_EQ(sprite.frames.size(), 1u);
    EXPECT_EQ(sprite.frames[0].colorMap.at(0, 3, 5), texel(0, 4, 2));
    // z = 1 asks for row 7 - 1 = 6, which wraps to 2 in the 4-row image.
    EXPECT_EQ(sprite.frames[0].colorMap.at(7, 3, 1), texel(1, 3, 6 % 4));

    BlockSprite two;
    two.addFrame();
    two.addFrame();
    TextureVoxelizer(faces()).makeBox(two, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    // Frame 1 asks for row 6 + 8 = 14 and wraps at the full 12 rows, not at a frame boundary,
    // giving row 2.
    EXPECT_EQ(two.frames[1].colorMap.at(0, 3, 1), texel(0, 4, (6 + 8) % 12));
}

TEST(TextureVoxelizerTest, ACacheScopeLoadsEachTextureOnceForEveryVoxelizerOnItsThread) {
    testutil::AssetFixture tree;
    writeFaces(tree);
    testutil::LogCapture log;
    // Declared outside the scopes because its contents have to survive from the first scope to the
    // second.
    TextureVoxelizer::Cache cache;
    std::array<std::string, 6> missing;
    missing.fill("nothing");
    {
        TextureVoxelizer::Scope sharing(cache);
        BlockSprite first;
        TextureVoxelizer(faces()).makeBox(first, BoundingBox<int>(0, 0, 0, 8, 8, 8));
        EXPECT_EQ(first.frames[0].colorMap.at(0, 3, 5), texel(0, 4, 2));
        EXPECT_EQ(cache.size(), 6u);
        // Six faces of one missing name: one load, one warning.
        BlockSprite checkered;
        TextureVoxelizer(missing).makeBox(checkered, BoundingBox<int>(0, 0, 0, 8, 8, 8));
        EXPECT_EQ(checkered.frames[0].colorMap.at(0, 7, 7), (RGBABytes{255, 255, 255, 255}));
        // Six face names plus the one missing name, so a failed load is cached as well.
        EXPECT_EQ(cache.size(), 7u);
        EXPECT_EQ(log.with("the default bitmap will be used").size(), 1u);
    }

    // A changed file is not read again while the cache is in use...
    writeTexture(tree, "blocktex/west.png", 40, 8);
    BlockSprite cached, fresh;
    {
        TextureVoxelizer::Scope sharing(cache);
        TextureVoxelizer::Cache other;
        {
            TextureVoxelizer::Scope inner(other);
            BlockSprite innerSprite;
            TextureVoxelizer(faces()).makeBox(innerSprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
            EXPECT_EQ(innerSprite.frames[0].colorMap.at(0, 3, 5), (RGBABytes{40, 4, 2, 255})) << "the inner scope's cache";
            EXPECT_EQ(other.size(), 6u);
        }
        // ...and the outer scope's cache is back in use once the inner scope closes.
        TextureVoxelizer(faces()).makeBox(cached, BoundingBox<int>(0, 0, 0, 8, 8, 8));
        // Still 7: the inner scope's loads went into the other cache.
        EXPECT_EQ(cache.size(), 7u);
    }
    // Red is 10 from the first load, although the file on disk has held 40 since the rewrite.
    EXPECT_EQ(cached.frames[0].colorMap.at(0, 3, 5), texel(0, 4, 2));
    // With no scope open, a voxelizer reads its files itself, once per face.
    TextureVoxelizer(faces()).makeBox(fresh, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    EXPECT_EQ(fresh.frames[0].colorMap.at(0, 3, 5), (RGBABytes{40, 4, 2, 255}));
    BlockSprite checkered;
    TextureVoxelizer(missing).makeBox(checkered, BoundingBox<int>(0, 0, 0, 8, 8, 8));
    // One warning from the cached load earlier, plus one per face now that no scope is open.
    EXPECT_EQ(log.with("the default bitmap will be used").size(), 1u + 6u);
}

TEST(TextureVoxelizerDeathTest, NarrowColourTexturesAndBoxesOutsideTheBlockAreFatal) {
    testutil::AssetFixture tree;
    std::filesystem::create_directories(tree.path("blocktex"));
    Bitmap(glm::uvec2(4, 8)).writeToPNG(tree.path("blocktex/narrow.png"));
    // The child process makes its own asset tree: the message's path is its own.
    std::string narrow = testutil::crashMessageOf([] { TextureVoxelizer::Texture("narrow"); });
    // rfind with position 0 is a prefix test. Only the text around the path is compared, since the
    // child's directory differs from this one.
    EXPECT_EQ(narrow.rfind("The block texture '", 0), 0u) << narrow;
    EXPECT_NE(narrow.find("/blocktex/narrow.png' is 4 × 8 pixels; block textures are 8 pixels wide."),
              std::string::npos)
        << narrow;
    writeFaces(tree);
    EXPECT_EQ(testutil::crashMessageOf([] {
                  BlockSprite sprite;
                  // An upper bound of 8 is the largest allowed, so 9 leaves the block by a single
                  // voxel in x.
                  TextureVoxelizer(faces()).makeBox(sprite, BoundingBox<int>(0, 0, 0, 9, 8, 8));
              }),
              "Sanity check failed: TextureVoxelizer::makeBox given the box (0, 0, 0)-(9, 8, 8)");
}

} // namespace
