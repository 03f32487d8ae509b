#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"

namespace {

constexpr RGBABytes red{200, 100, 50, 255};

BlockSprite uniformSprite(RGBABytes color, int frames = 1) {
    BlockSprite sprite;
    for (int i = 0; i < frames; ++i) sprite.addFrame().colorMap.fill(color);
    return sprite;
}

bool isVoxel(uint32_t reference) {
    return (reference & 0x80000000u) != 0;
}

int exponentOf(uint32_t reference) {
    return static_cast<int>((reference >> 28) & 7);
}

struct Sizes {
    size_t nodes, palette;
    friend bool operator==(const Sizes&, const Sizes&) = default;
};
Sizes sizesOf(const BlockAtlas& atlas) {
    return {atlas.getNodes().size(), atlas.getPalette().size()};
}

TEST(BlockAtlasTest, ANewAtlasHoldsTheAirNodeAndVoxel) {
    BlockAtlas atlas;
    ASSERT_EQ(atlas.getNodes().size(), 1u);
    for (uint32_t child : atlas.getNodes()[0].children) EXPECT_EQ(child, BlockAtlas::airVoxel);
    ASSERT_EQ(atlas.getPalette().size(), 1u);
    EXPECT_EQ(atlas.getPalette()[0], (BlockAtlas::Voxel{0, 0, 0, 0, 125}));
    EXPECT_EQ(atlas.getNodeSamples().size(), 1u);
    EXPECT_EQ(atlas.getNumVoxels(), 0u);
    EXPECT_EQ(BlockAtlas::encodeColor(RGBABytes{1, 2, 3, 4}), 0x01020304u);
    EXPECT_EQ(BlockAtlas::decodeColor(0x01020304u), (RGBABytes{1, 2, 3, 4}));
}

TEST(BlockAtlasTest, TransparentUniformAndRepeatedSprites) {
    BlockAtlas atlas;
    for (int frames : {1, 4, 16}) {
        BlockSprite clear = uniformSprite(RGBABytes{}, frames);
        clear.frameDuration = 40;
        clear.frames[0].lightSpecularMap.fill(RGBABytes{9, 9, 9, 9}); // ignored where the colour is transparent
        EXPECT_EQ(atlas.addSprite(clear), BlockAtlas::airVoxel) << frames << " frames";
        EXPECT_EQ(sizesOf(atlas), (Sizes{1, 1}));
    }

    uint32_t uniform = atlas.addSprite(uniformSprite(red));
    EXPECT_TRUE(isVoxel(uniform)) << "a uniform sprite is one voxel, not a node";
    EXPECT_EQ(exponentOf(uniform), 0);
    EXPECT_EQ(sizesOf(atlas), (Sizes{1, 2}));
    EXPECT_EQ(atlas.getPalette()[uniform & 0xFFFFFF].color, BlockAtlas::encodeColor(red));
    EXPECT_EQ(atlas.getPalette()[uniform & 0xFFFFFF].refract, BlockAtlas::encodeColor(RGBABytes{0, 26, 0, 0}));

    BlockSprite shaped = uniformSprite(red);
    shaped.frames[0].colorMap.at(7, 7, 7) = RGBABytes{};
    shaped.frames[0].colorMap.at(0, 0, 0) = RGBABytes{1, 1, 1, 255};
    uint32_t first = atlas.addSprite(shaped);
    EXPECT_FALSE(isVoxel(first));
    Sizes after = sizesOf(atlas);
    EXPECT_EQ(atlas.addSprite(shaped), first) << "the same sprite again";
    EXPECT_EQ(sizesOf(atlas), after) << "adds nothing";
    EXPECT_EQ(atlas.addSprite(uniformSprite(red)), uniform);

    // A sprite sharing a subtree with the first reuses its nodes.
    BlockSprite other = shaped;
    other.frames[0].colorMap.at(7, 7, 7) = red;
    uint32_t second = atlas.addSprite(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(sizesOf(atlas).nodes, after.nodes + 1) << "only a new root: the (0, 0, 0) branch is shared";
    for (uint32_t index = 1; index < atlas.getNodes().size(); ++index) {
        const auto& children = atlas.getNodes()[index].children;
        EXPECT_FALSE(std::all_of(children.begin(), children.end(), [&](uint32_t c) { return c == children[0]; }))
            << "node " << index << " has eight equal children";
    }
}

TEST(BlockAtlasTest, AnimationsAreStoredWithTheirPeriod) {
    BlockAtlas atlas;
    const RGBABytes a{10, 0, 0, 255}, b{20, 0, 0, 255}, c{30, 0, 0, 255}, d{40, 0, 0, 255};
    const struct {
        std::vector<RGBABytes> cycle;
        int frames;
        int exponent;
    } cases[] = {
        {{a}, 8, 0},          // never changes: one frame
        {{a, b}, 8, 1},       // period 2
        {{a, b, c, d}, 16, 2}, // 16 frames repeating every 4
        {{a, b, c, d, a, b, c, a}, 8, 3},
    };
    for (const auto& k : cases) {
        BlockSprite sprite;
        for (int f = 0; f < k.frames; ++f) sprite.addFrame().colorMap.fill(k.cycle[f % k.cycle.size()]);
        uint32_t reference = atlas.addSprite(sprite);
        ASSERT_TRUE(isVoxel(reference));
        EXPECT_EQ(exponentOf(reference), k.exponent) << k.cycle.size() << " colours over " << k.frames;
        for (size_t f = 0; f < (1u << k.exponent); ++f)
            EXPECT_EQ(atlas.getPalette()[(reference & 0xFFFFFF) + f].color, BlockAtlas::encodeColor(k.cycle[f]));
    }

    // Equal looks with other frame durations are other palette runs.
    BlockSprite slow = uniformSprite(a, 2);
    slow.frames[1].colorMap.fill(b);
    slow.frameDuration = 500;
    BlockSprite fast = slow;
    fast.frameDuration = 50;
    uint32_t slowRef = atlas.addSprite(slow), fastRef = atlas.addSprite(fast);
    EXPECT_NE(slowRef, fastRef);
    EXPECT_EQ(atlas.getPalette()[fastRef & 0xFFFFFF].frameDuration, 50u);
}

TEST(BlockAtlasTest, SamplesAverageTheChildren) {
    BlockAtlas atlas;
    // Every voxel C lit by L, except (0, 0, 0), which is empty; and one half-transparent voxel at (1, 1, 1).
    const RGBABytes c{200, 100, 50, 255}, light{128, 255, 0, 77}, glass{255, 0, 51, 128};
    BlockSprite sprite = uniformSprite(c);
    sprite.frames[0].lightSpecularMap.fill(light);
    sprite.frames[0].colorMap.at(0, 0, 0) = RGBABytes{};
    sprite.frames[0].colorMap.at(1, 1, 1) = glass;
    uint32_t root = atlas.addSprite(sprite);
    // Built depth first: the 2 × 2 × 2 corner node first, then the 4 × 4 × 4 one, then the root.
    ASSERT_EQ(root, 3u);
    const BlockAtlas::NodeSample& corner = atlas.getNodeSamples()[1];

    // A voxel's face sample: colour times light per channel >> 8, then the light's alpha.
    const uint32_t solidFace[3] = {(200 * 128) >> 8, (100 * 255) >> 8, 0};       // 100, 99, 0
    const uint32_t glassFace[3] = {(255 * 128) >> 8, 0, (51u * 0) >> 8};          // 127, 0, 0
    // Volume samples: opaque (0, 255, 255); alpha a below 255: (255 - channel) * a / 768.
    const uint32_t glassVolume[3] = {0, 255 * 128 / 768, (255 - 51) * 128 / 768}; // 0, 42, 34
    // West (side 0) averages children 0, 2, 4, 6: empty, solid, solid, solid.
    EXPECT_EQ(corner.frames[0].sides[0].face, (solidFace[0] * 3 / 4) << 24 | (solidFace[1] * 3 / 4) << 16);
    // East (side 1) averages children 1, 3, 5, 7: solid, solid, solid, glass.
    EXPECT_EQ(corner.frames[0].sides[1].face, ((solidFace[0] * 3 + glassFace[0]) / 4) << 24 |
                                                  ((solidFace[1] * 3 + glassFace[1]) / 4) << 16);
    // The volume sample is the same for every side: six opaque, one glass, one empty, over eight.
    for (int side = 0; side < 6; ++side)
        EXPECT_EQ(corner.frames[7].sides[side].volume, ((0 + glassVolume[0]) / 8) << 24 |
                                                           ((6 * 255 + glassVolume[1]) / 8) << 16 |
                                                           ((6 * 255 + glassVolume[2]) / 8) << 8)
            << side;
}

TEST(BlockAtlasTest, SamplesCoverEightFrames) {
    BlockAtlas atlas;
    const RGBABytes a{255, 0, 0, 255}, b{0, 255, 0, 255};
    // Two-frame voxels alternate over the eight sample frames; a 16-frame one gives its first eight.
    for (int frames : {2, 16}) {
        BlockSprite sprite;
        for (int f = 0; f < frames; ++f) {
            BlockSprite::Frame& frame = sprite.addFrame();
            frame.colorMap.fill(f % 2 == 0 ? a : b);
            frame.lightSpecularMap.fill(RGBABytes{255, 255, 255, 0});
            frame.colorMap.at(0, 0, 0) = RGBABytes{};
            if (frames == 16 && f >= 8) frame.colorMap.fill(RGBABytes{0, 0, 255, 255}); // never sampled
        }
        uint32_t root = atlas.addSprite(sprite);
        ASSERT_FALSE(isVoxel(root));
        // The corner node: West averages one empty and three animated voxels.
        const BlockAtlas::NodeSample& corner = atlas.getNodeSamples()[atlas.getNodes()[atlas.getNodes()[root].children[0]].children[0]];
        for (int f = 0; f < 8; ++f) {
            uint32_t expected = f % 2 == 0 ? (254u * 3 / 4) << 24 : (254u * 3 / 4) << 16;
            EXPECT_EQ(corner.frames[f].sides[0].face, expected) << frames << " frames, sample frame " << f;
        }
    }
}

TEST(BlockAtlasTest, UploadHandOver) {
    BlockAtlas atlas;
    atlas.addSprite(uniformSprite(red));
    atlas.prepareUpload();
    EXPECT_EQ(atlas.getPalette()[0].refract, 0x001A00FFu);
    atlas.finishUpload();
    EXPECT_EQ(atlas.getNumVoxels(), 2u);
    EXPECT_TRUE(atlas.getPalette().empty());
    EXPECT_EQ(atlas.getNodes().size(), 1u) << "the nodes stay for the renderer";
}

// Samples asked for part way, or only when the palette is handed over, are
// those of samples asked for once at the end.
TEST(BlockAtlasTest, SamplesAreTheSameWheneverAskedFor) {
    BlockSprite first = uniformSprite(red);
    first.frames[0].colorMap.at(0, 0, 0) = RGBABytes{};
    first.frames[0].lightSpecularMap.fill(RGBABytes{128, 255, 64, 9});
    BlockSprite second = first; // shares the first's subtrees but for one corner
    second.frames[0].colorMap.at(7, 7, 7) = RGBABytes{10, 20, 30, 128};

    BlockAtlas once;
    once.addSprite(first);
    once.addSprite(second);
    once.prepareUpload();
    const std::vector<BlockAtlas::NodeSample> expected = once.getNodeSamples();
    ASSERT_EQ(expected.size(), once.getNodes().size());

    BlockAtlas partWay;
    partWay.addSprite(first);
    EXPECT_EQ(partWay.getNodeSamples().size(), partWay.getNodes().size());
    partWay.addSprite(second);
    partWay.prepareUpload();
    partWay.finishUpload(); // frees the palette that voxel samples read
    ASSERT_EQ(partWay.getNodeSamples().size(), expected.size());
    EXPECT_EQ(std::memcmp(partWay.getNodeSamples().data(), expected.data(), expected.size() * sizeof(BlockAtlas::NodeSample)), 0);
}

TEST(BlockAtlasDeathTest, OnlyPowersOfTwoUpToSixteenFrames) {
    for (int frames : {0, 3, 6, 12, 17, 32}) {
        EXPECT_EQ(testutil::crashMessageOf([frames] {
                      BlockAtlas atlas;
                      atlas.addSprite(uniformSprite(red, frames));
                  }),
                  "BlockAtlas::addSprite() received a sprite with " + std::to_string(frames) +
                      " frames; only 1, 2, 4, 8 or 16 frames are allowed.");
    }
}

} // namespace
