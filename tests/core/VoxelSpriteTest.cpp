/*
 * Checks voxel sprites from the file form through editing to the boxes and side picture derived
 * from them. Helpers build raw file bytes and seeded random sprites, which the tests write, load,
 * decode and compare. Files and streams share one byte form but differ at the end: loading a file
 * refuses surplus bytes, while decoding leaves them for the next value. One test replaces the
 * global asset manager and must put it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>
#include <tuple>

#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/CrashCheck.h"
#include "support/TestUtil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, by shifting, so the result does not depend on the byte order of the machine.
void putU32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A ".vsp" header and `voxelBytes` bytes of voxel data 0, 1, 2, ...
Bytes vspBytes(uint32_t x, uint32_t y, uint32_t z, size_t voxelBytes, const char* magic = "VSP") {
    // Copies four characters: for a three-letter magic the fourth is the string's terminating
    // zero, which belongs to the file form. A shorter magic would be read past its end.
    Bytes bytes(magic, magic + 4);
    putU32(bytes, x);
    putU32(bytes, y);
    putU32(bytes, z);
    for (size_t i = 0; i < voxelBytes; ++i) bytes.push_back(static_cast<uint8_t>(i));
    return bytes;
}

// Truncates, so a path can be reused for the next case without leftovers of a longer one.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same sprite, so failures repeat. An alpha of at least 1 keeps a chosen
// voxel from being empty, and 100 percent fills every voxel because random() % 100 is at most 99.
VoxelSprite randomSprite(glm::ivec3 size, uint32_t seed, int solidPercent = 50) {
    std::mt19937 random(seed);
    VoxelSprite sprite(size);
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (int(random() % 100) < solidPercent)
                    sprite.at(x, y, z) = RGBABytes{uint8_t(random()), uint8_t(random()), uint8_t(random()),
                                                   uint8_t(1 + random() % 255)};
    return sprite;
}

constexpr RGBABytes red{255, 0, 0, 255};
constexpr RGBABytes blue{0, 0, 255, 255};

TEST(VoxelSpriteTest, FileLayoutAndRoundTrip) {
    testutil::TempDir dir;
    // Three different sizes, so that exchanged axes cannot pass unnoticed.
    VoxelSprite sprite = randomSprite({3, 2, 5}, 7, 100);
    sprite.at(1, 0, 0) = RGBABytes{10, 20, 30, 40};
    sprite.at(0, 1, 0) = RGBABytes{50, 60, 70, 80};
    sprite.at(0, 0, 1) = RGBABytes{90, 100, 110, 120};
    ASSERT_TRUE(sprite.writeToVSP(dir.file("a.vsp")));

    std::string bytes = testutil::readFile(dir.file("a.vsp"));
    // A header of 16 bytes, then 4 bytes for each of the 3 × 2 × 5 = 30 voxels.
    ASSERT_EQ(bytes.size(), 16u + 4 * 30);
    // The length 16 is given because the literal contains zero bytes, at which the string would
    // otherwise end.
    EXPECT_EQ(bytes.substr(0, 16), std::string("VSP\0\3\0\0\0\2\0\0\0\5\0\0\0", 16));
    // x varies fastest, then y, then z.
    EXPECT_EQ(bytes.substr(16 + 4 * 1, 4), "\x0a\x14\x1e\x28");
    // The voxel index is x + 3 × (y + 2 × z), so (0, 1, 0) is voxel 3 and (0, 0, 1) is voxel 6.
    EXPECT_EQ(bytes.substr(16 + 4 * 3, 4), "\x32\x3c\x46\x50");
    EXPECT_EQ(bytes.substr(16 + 4 * 6, 4), "\x5a\x64\x6e\x78");

    VoxelSprite loaded;
    ASSERT_TRUE(loaded.loadFromVSP(dir.file("a.vsp")));
    EXPECT_EQ(loaded, sprite);

    // A header alone with a zero size is a sprite of volume 0.
    writeBytes(dir.file("flat.vsp"), vspBytes(0, 5, 5, 0));
    ASSERT_TRUE(loaded.loadFromVSP(dir.file("flat.vsp")));
    EXPECT_TRUE(loaded.isSingularity());
    EXPECT_EQ(loaded.getSize(), glm::ivec3(0, 5, 5));

    // The largest sprite the form allows.
    VoxelSprite largest = randomSprite({64, 64, 64}, 3);
    ASSERT_TRUE(largest.writeToVSP(dir.file("largest.vsp")));
    ASSERT_TRUE(loaded.loadFromVSP(dir.file("largest.vsp")));
    EXPECT_EQ(loaded, largest);
}

// Every input is refused and leaves the sprite as it was; the decoder is
// given each input in a heap block of exactly its size, so AddressSanitizer
// catches any read past it.
TEST(VoxelSpriteTest, HostileFilesAreRefused) {
    // 15 bytes: the last byte of the z size is missing.
    Bytes shortHeader = vspBytes(1, 1, 1, 0);
    shortHeader.pop_back();
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"short header", shortHeader},
        {"bad magic", vspBytes(1, 1, 1, 4, "VSQ")},
        {"magic without its zero byte", vspBytes(1, 1, 1, 4, "VSPX")},
        {"x above 64", vspBytes(65, 1, 1, 4 * 65)},
        {"y above 64", vspBytes(1, 65, 1, 4 * 65)},
        {"z above 64", vspBytes(1, 1, 65, 4 * 65)},
        {"negative x", vspBytes(0xFFFFFFFF, 1, 1, 64)},
        {"size with only the top bit", vspBytes(1, 0x80000000, 1, 64)},
        {"huge product", vspBytes(0x10000, 0x10000, 0x10000, 64)},
        {"one voxel byte short", vspBytes(2, 2, 2, 31)},
        {"one voxel short", vspBytes(2, 2, 2, 28)},
        {"no voxels", vspBytes(2, 2, 2, 0)},
        {"largest, one byte short", vspBytes(64, 64, 64, 4 * 64 * 64 * 64 - 1)},
        {"one byte extra", vspBytes(2, 2, 2, 33)},
        {"largest, one byte extra", vspBytes(64, 64, 64, 4 * 64 * 64 * 64 + 1)},
    };
    testutil::TempDir dir;
    const VoxelSprite before = randomSprite({2, 3, 4}, 11);

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string path = dir.file("hostile.vsp");
        writeBytes(path, bytes);
        // A copy for each case, filled beforehand so that a partial overwrite would show.
        VoxelSprite sprite = before;
        EXPECT_FALSE(sprite.loadFromVSP(path));
        EXPECT_EQ(sprite, before);

        auto exact = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), exact.get());
        // Decodes straight from memory, without the checks that loading adds for the file as a
        // whole.
        size_t used = sprite.decodeVSP(exact.get(), bytes.size());
        // The case name selects the expectation: only names containing "extra" may decode. For 2 ×
        // 2 × 2 with 33 voxel bytes the decoder uses 48 of the 49 bytes, although loading the same
        // file fails. Keep that word in mind when adding or renaming cases.
        if (std::string(name).find("extra") != std::string::npos) {
            // The decoder takes what the sizes give and leaves what follows.
            EXPECT_EQ(used, bytes.size() - 1);
        } else {
            EXPECT_EQ(used, 0u);
            EXPECT_EQ(sprite, before);
        }
    }

    VoxelSprite sprite = before;
    EXPECT_FALSE(sprite.loadFromVSP(dir.file("missing.vsp")));
    // A directory instead of a file must fail like a missing file.
    EXPECT_FALSE(sprite.loadFromVSP(dir.path().string()));
    EXPECT_EQ(sprite, before);
}

TEST(VoxelSpriteTest, TheCodecUsesTheFileBytesAndRefusesWhatTheyCannotHold) {
    // A 2 × 2 × 2 sprite is 16 + 4 × 8 bytes; what follows it is the next value's.
    const VoxelSprite sprite = randomSprite({2, 2, 2}, 5, 100);
    // The number behind the sprite shows whether decoding stops exactly where the sprite ends.
    Bytes bytes = serialize(sprite, uint32_t{0xC0FFEE});
    ASSERT_EQ(bytes.size(), 48u + 4);
    Bytes file;
    sprite.encodeVSP(file);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.begin()));
    VoxelSprite read;
    uint32_t after = 0;
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), read, after), 52u);
    EXPECT_EQ(read, sprite);
    EXPECT_EQ(after, 0xC0FFEEu);
    // Exactly the sprite's own bytes are enough; the decoder needs nothing behind them.
    EXPECT_EQ(SerialCodec<VoxelSprite>::decode(bytes.data(), 48, read), 48u);

    // The same bytes with a size of 65, or one byte short: nothing taken.
    const VoxelSprite before = randomSprite({1, 2, 3}, 9);
    // The third input is a header cut to 15 bytes.
    for (const Bytes& refused : {vspBytes(65, 2, 2, 32), vspBytes(2, 2, 2, 31), Bytes(file.begin(), file.begin() + 15)}) {
        VoxelSprite kept = before;
        auto exact = std::make_unique<uint8_t[]>(refused.size());
        std::copy(refused.begin(), refused.end(), exact.get());
        EXPECT_EQ(SerialCodec<VoxelSprite>::decode(exact.get(), refused.size(), kept), 0u);
        EXPECT_EQ(kept, before);
    }
}

TEST(VoxelSpriteTest, AHugeFileIsRefusedWithoutReadingIt) {
    testutil::TempDir dir;
    std::string path = dir.file("huge.vsp");
    // 64 × 64 × 64 is the largest size allowed, so the header and the voxels are valid and only
    // the file's length is left as a reason to refuse it.
    writeBytes(path, vspBytes(64, 64, 64, 4 * 64 * 64 * 64));
    // A sparse file of 3 GiB behind a valid header: reading it whole would
    // take gigabytes of memory.
    std::filesystem::resize_file(path, uint64_t(3) << 30);
    VoxelSprite sprite;
    EXPECT_FALSE(sprite.loadFromVSP(path));
    // The sprite started out empty and must still be so after the refusal.
    EXPECT_TRUE(sprite.isSingularity());
}

TEST(VoxelSpriteTest, LoadsNamedSpritesFromTheAssets) {
    testutil::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sprites");
    // Set before init, so that the asset manager finds the temporary directory.
    setenv("KELMORVANE_ASSETS_DIR", dir.path().c_str(), 1);
    assets.init();
    VoxelSprite player = randomSprite({4, 2, 9}, 8);
    ASSERT_TRUE(player.writeToVSP(dir.file("sprites/player.vsp")));
    VoxelSprite loaded;
    loaded.loadFromAssets("player");
    EXPECT_EQ(loaded, player);

    // The header promises 32 voxel bytes and only 3 follow.
    writeBytes(dir.file("sprites/broken.vsp"), vspBytes(2, 2, 2, 3));
    // Loading from the assets reports no failure to the caller: a broken file crashes the program,
    // and the log must name the full path.
    std::string log = testutil::crashLogOf([] { VoxelSprite().loadFromAssets("broken"); });
    EXPECT_NE(log.find("[CRASH] Failed to load voxel sprite file '/"), std::string::npos) << log;
    EXPECT_NE(log.find("/sprites/broken.vsp'!"), std::string::npos) << log;
    unsetenv("KELMORVANE_ASSETS_DIR");
    // The manager is global, so it is replaced to keep later tests from looking in a directory
    // that is gone.
    assets = AssetManager();
}

TEST(VoxelSpriteTest, Editing) {
    VoxelSprite box({4, 4, 4});
    // The lower corner is included and the upper one is not, giving 2 × 3 × 1 = 6 voxels.
    box.fillBox(BoundingBox<int>(1, 1, 1, 3, 4, 2), red);
    int filled = 0;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                bool inside = x >= 1 && x < 3 && y >= 1 && y < 4 && z >= 1 && z < 2;
                EXPECT_EQ(box.isFullVoxel({x, y, z}), inside) << x << y << z;
                filled += inside;
            }
    EXPECT_EQ(filled, 6);

    // Remaps by colour word; with a default, empty voxels change too unless
    // (0, 0, 0, 0) is a key.
    const uint32_t redWord = VoxelSprite::colorWord(red), blueWord = VoxelSprite::colorWord(blue);
    EXPECT_EQ(redWord, 0xFF0000FFu);
    VoxelSprite remapped = box;
    remapped.colorRemap({{redWord, blueWord}});
    EXPECT_EQ(remapped.at(1, 1, 1), blue);
    // Without a default, colours that are not in the map stay as they are.
    EXPECT_EQ(remapped.at(0, 0, 0), RGBABytes{});
    remapped = box;
    remapped.colorRemapWithDefault({{redWord, blueWord}}, 0x11223344);
    EXPECT_EQ(remapped.at(1, 1, 1), blue);
    // Red is the low byte of a colour word and alpha the high one, so 0x11223344 has red 0x44 and
    // alpha 0x11.
    EXPECT_EQ(remapped.at(0, 0, 0), (RGBABytes{0x44, 0x33, 0x22, 0x11}));
    remapped = box;
    // Mapping 0 to itself protects the empty voxels, while red is not a key and takes the default.
    remapped.colorRemapWithDefault({{0, 0}}, blueWord);
    EXPECT_EQ(remapped.at(0, 0, 0), RGBABytes{});
    EXPECT_EQ(remapped.at(1, 1, 1), blue);

    // Merging copies only voxels of alpha 255.
    VoxelSprite over({4, 4, 4});
    over.at(0, 0, 0) = blue;
    // Alpha 254 is just under the limit, so the red voxel below it must survive.
    over.at(1, 1, 1) = RGBABytes{1, 2, 3, 254};
    VoxelSprite merged = box;
    merged.merge(over);
    EXPECT_EQ(merged.at(0, 0, 0), blue);
    EXPECT_EQ(merged.at(1, 1, 1), red);

    // Cropping copies a part; outside the sprite it answers an empty one.
    VoxelSprite cube = randomSprite({3, 3, 3}, 5, 100);
    auto corner = cube.cropped({1, 1, 1}, {2, 2, 2});
    ASSERT_EQ(corner->getSize(), glm::ivec3(2, 2, 2));
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(corner->at(x, y, z), cube.at(x + 1, y + 1, z + 1));
    // A part that crosses the edge is not filled as far as it goes: the whole result is empty, in
    // the requested size. In the third case z + size would overflow an int, so the range check
    // must not rely on that sum.
    for (auto [from, size] : {std::pair{glm::ivec3(2, 0, 0), glm::ivec3(2, 1, 1)},
                              std::pair{glm::ivec3(-1, 0, 0), glm::ivec3(1, 1, 1)},
                              std::pair{glm::ivec3(0, 0, 0x7FFFFFFF), glm::ivec3(1, 1, 2)}}) {
        auto outside = cube.cropped(from, size);
        EXPECT_EQ(*outside, VoxelSprite(size));
    }
}

// A sprite cleared or assigned to holds nothing of its former voxels, whether
// its storage is kept (the same volume, or room enough) or made anew.
TEST(VoxelSpriteTest, ClearingAndCopyingReplaceEveryVoxel) {
    const VoxelSprite former = randomSprite({4, 4, 4}, 13, 100);
    // Against the former 64 voxels these are the same shape, another shape of the same volume,
    // fewer voxels (6), more (120) and none.
    for (glm::ivec3 size : {glm::ivec3(4, 4, 4), glm::ivec3(2, 8, 4), glm::ivec3(3, 2, 1), glm::ivec3(6, 5, 4),
                            glm::ivec3(0, 4, 4)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << "x" << size.z);
        VoxelSprite cleared = former;
        cleared.clear(size);
        EXPECT_EQ(cleared, VoxelSprite(size));
        EXPECT_EQ(cleared.getSize(), size);
        // Reads each voxel as well, so the result does not rest on the sprite's own comparison
        // alone.
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) ASSERT_EQ(cleared.at(x, y, z), RGBABytes{}) << x << y << z;

        const VoxelSprite other = randomSprite(size, 17, 100);
        VoxelSprite assigned = former;
        assigned = other;
        EXPECT_EQ(assigned, other);
        VoxelSprite copied(other);
        EXPECT_EQ(copied, other);
        // Decoding into a sprite in use must replace its size and its voxels, just as assignment
        // does.
        VoxelSprite decoded = former;
        std::vector<uint8_t> bytes;
        other.encodeVSP(bytes);
        EXPECT_EQ(decoded.decodeVSP(bytes.data(), bytes.size()), bytes.size());
        EXPECT_EQ(decoded, other);
    }
    VoxelSprite self = former;
    const VoxelSprite& alias = self;
    // Source and target are the same object here, so an assignment that clears the target first
    // would lose the voxels.
    self = alias;
    EXPECT_EQ(self, former);
}

TEST(VoxelSpriteTest, PluckSidesFillsEmptyVoxelsWhoseFacesAreAllInTheMask) {
    VoxelSprite sprite({3, 3, 3});
    sprite.at(0, 0, 0) = red;
    // A voxel is filled when every outer face it lies on is in the mask. Mask 63 has all six faces
    // and fills 27 - 1 = 26 voxels. Mask 1 | 4 has the x = 0 and y = 0 faces and fills the centre,
    // the middle of both faces and the middle of their shared edge, which is 4.
    const struct {
        int mask;
        int filled;
        glm::ivec3 oneOfThem;
    } cases[] = {
        {0, 1, {1, 1, 1}},  // the centre lies on no face
        {63, 26, {2, 2, 2}}, // every empty voxel
        {1, 2, {0, 1, 1}},  // on the x = 0 face only its centre lies on no other face
        {1 | 4, 4, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        VoxelSprite plucked = sprite;
        plucked.pluckSides(c.mask, blue);
        int filled = 0;
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) filled += plucked.at(x, y, z) == blue;
        EXPECT_EQ(filled, c.filled) << c.mask;
        EXPECT_EQ(plucked.at(c.oneOfThem), blue) << c.mask;
        // A solid voxel keeps its colour even where the mask would let it be filled.
        EXPECT_EQ(plucked.at(0, 0, 0), red);
    }
}

TEST(VoxelSpriteTest, BoundingBoxes) {
    std::vector<BoundingBox<double>> boxes;
    VoxelSprite full({2, 3, 4});
    full.fill(red);
    full.computeBoundingBoxes(boxes);
    EXPECT_EQ(boxes, (std::vector<BoundingBox<double>>{{0, 0, 0, 2, 3, 4}}));

    VoxelSprite two({1, 1, 3});
    two.at(0, 0, 0) = red;
    two.at(0, 0, 2) = red;
    two.computeBoundingBoxes(boxes); // appended, not cleared
    EXPECT_EQ(boxes, (std::vector<BoundingBox<double>>{{0, 0, 0, 2, 3, 4}, {0, 0, 0, 1, 1, 1}, {0, 0, 2, 1, 1, 3}}));

    boxes.clear();
    VoxelSprite({5, 5, 5}).computeBoundingBoxes(boxes);
    EXPECT_TRUE(boxes.empty());

    // Random sprites: the boxes are disjoint and cover exactly the solid voxels.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // The share of solid voxels rises from 5 percent at seed 1 to 100 at seed 20, so sparse,
        // mixed and full sprites are covered.
        VoxelSprite sprite = randomSprite({8, 7, 6}, seed, int(seed * 5));
        boxes.clear();
        sprite.computeBoundingBoxes(boxes);
        std::set<std::tuple<int, int, int>> covered;
        for (const auto& b : boxes)
            for (int z = int(b.minZ); z < int(b.maxZ); ++z)
                for (int y = int(b.minY); y < int(b.maxY); ++y)
                    for (int x = int(b.minX); x < int(b.maxX); ++x) {
                        // The set refuses a position it already holds, which means two boxes
                        // overlap.
                        EXPECT_TRUE(covered.insert({x, y, z}).second) << "overlap at seed " << seed;
                        EXPECT_TRUE(sprite.isFullVoxel({x, y, z})) << "empty voxel covered at seed " << seed;
                    }
        int solid = 0;
        for (int z = 0; z < 6; ++z)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 8; ++x) solid += sprite.isFullVoxel({x, y, z});
        // No covered voxel is empty, so equal counts mean that no solid voxel was left out.
        EXPECT_EQ(int(covered.size()), solid) << seed;
    }
}

TEST(VoxelSpriteTest, SideProfileShowsTheFirstSolidVoxelDarkerWithDepth) {
    VoxelSprite sprite({8, 8, 8});
    // The view is along y, and the picture's y runs against z: z = 0 appears in row 7. At depth 4
    // the shade is 8 - 5 / 2 = 6 eighths, and 255 × 6 / 8 is 191 in whole numbers.
    sprite.at(3, 4, 0) = RGBABytes{255, 255, 255, 255};
    Bitmap profile = sprite.getSideProfileBitmap();
    ASSERT_EQ(profile.getSize(), glm::uvec2(8, 8));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(profile.getColor({x, y}), (x == 3 && y == 7 ? RGBABytes{191, 191, 191, 255} : RGBABytes{}))
                << x << "," << y;

    // Depth y gives the shade 8 - (y + 1) / 2 eighths; the nearest solid voxel wins; alpha is kept.
    const uint8_t shaded[8] = {200, 175, 175, 150, 150, 125, 125, 100};
    for (int y = 0; y < 8; ++y) {
        VoxelSprite column({8, 8, 8});
        column.at(5, y, 2) = RGBABytes{200, 16, 0, 77};
        // A different colour at the far end must stay hidden behind the nearer voxel. At y = 7 it
        // would overwrite the voxel under test, so it is left out.
        if (y < 7) column.at(5, 7, 2) = RGBABytes{1, 1, 1, 255};
        EXPECT_EQ(column.getSideProfileBitmap().getColor({5, 5}), (RGBABytes{shaded[y], uint8_t(16 * (8 - (y + 1) / 2) / 8), 0, 77}))
            << "depth " << y;
    }
    EXPECT_EQ(VoxelSprite({4, 8, 8}).getSideProfileBitmap().getSize(), glm::uvec2(8, 8)) << "too small: transparent";
}

// The messages are compared whole, including the sizes printed in them, so a change of wording has
// to be made here as well.
TEST(VoxelSpriteDeathTest, ProgrammingErrorsStopWithTheirMessages) {
    EXPECT_EQ(testutil::crashMessageOf([] { VoxelSprite({2, 2, 2}).merge(VoxelSprite({2, 2, 3})); }),
              "Trying to merge voxel sprites with mismatched sizes: (2, 2, 2) and (2, 2, 3)");
    EXPECT_EQ(testutil::crashMessageOf([] { VoxelSprite({2, -1, 2}); }),
              "Sanity check failed: a voxel sprite cannot have the size (2, -1, 2)");
    // The upper corner is exclusive, so x may go up to 4 in this sprite and 5 is the first value
    // that lies outside.
    EXPECT_EQ(testutil::crashMessageOf([] { VoxelSprite({4, 4, 4}).fillBox(BoundingBox<int>(0, 0, 0, 5, 1, 1), red); }),
              "VoxelSprite::fillBox: the box (0, 0, 0)-(5, 1, 1) lies outside the sprite of size (4, 4, 4)");
}

} // namespace
