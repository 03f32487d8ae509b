// The window tests' reader of the client's screenshots gives the image Bitmap::fromFile gives, whichever
// filter the PNG writer chose for its rows, and nothing for a file it cannot read.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/Compression.h"
#include "support/TestUtil.h"
#include "support/client/ScreenshotFile.h"

namespace {

// Varied pixels, translucent ones among them, at a size of odd rows: every filter has work on every
// channel and at the rows' first pixels.
Bitmap testImage() {
    Bitmap image(glm::uvec2(37, 23));
    uint32_t state = 12345;
    for (uint32_t y = 0; y < image.getSize().y; ++y)
        for (uint32_t x = 0; x < image.getSize().x; ++x) {
            state = state * 1664525u + 1013904223u;
            const uint8_t noise = static_cast<uint8_t>(state >> 24);
            image.setColor({x, y}, RGBABytes{static_cast<uint8_t>(x * 7 + noise % 16), static_cast<uint8_t>(y * 11),
                                             noise, static_cast<uint8_t>(x % 3 == 0 ? 255 : noise ^ 0x5a)});
        }
    return image;
}

void expectSameImage(const std::optional<Bitmap>& read, const Bitmap& expected) {
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getSize(), expected.getSize());
    EXPECT_TRUE(std::equal(read->data(), read->data() + expected.getSize().x * expected.getSize().y * 4, expected.data()));
}

// Forced filters restored after a case.
struct ForcedFilter {
    explicit ForcedFilter(int filter) { stbi_write_force_png_filter = filter; }
    ~ForcedFilter() { stbi_write_force_png_filter = -1; }
};

TEST(ScreenshotFileTest, ReadsEachRowFilterAsTheEngineDoes) {
    testutil::TempDir dir;
    const Bitmap image = testImage();
    // -1: the writer's own choice per row, as for the client's screenshots; 0 to 4: none, sub, up,
    // average, Paeth for every row.
    for (int filter : {-1, 0, 1, 2, 3, 4}) {
        SCOPED_TRACE("filter " + std::to_string(filter));
        const std::string path = dir.file("shot" + std::to_string(filter + 1) + ".png");
        {
            ForcedFilter forced(filter);
            ASSERT_TRUE(image.writeToPNG(path));
        }
        expectSameImage(testutil::readScreenshot(path), image);
        expectSameImage(Bitmap::fromFile(path), image);
    }
}

TEST(ScreenshotFileTest, ImageDataOverSeveralChunksAndOtherFilesAndDamage) {
    testutil::TempDir dir;
    const Bitmap image = testImage();
    const std::string whole = dir.file("whole.png");
    ASSERT_TRUE(image.writeToPNG(whole));
    const std::string bytes = testutil::readFile(whole);

    // The image data split over two IDAT chunks, with an ancillary chunk before them (CRCs unchecked).
    const size_t idat = bytes.find("IDAT") - 4;
    ASSERT_LT(idat, bytes.size());
    auto u32 = [](size_t v) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
        return out;
    };
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(bytes[idat])) << 24 |
                          static_cast<size_t>(static_cast<uint8_t>(bytes[idat + 1])) << 16 |
                          static_cast<size_t>(static_cast<uint8_t>(bytes[idat + 2])) << 8 |
                          static_cast<uint8_t>(bytes[idat + 3]);
    const std::string data = bytes.substr(idat + 8, length);
    const size_t half = length / 2;
    const std::string split = bytes.substr(0, idat) + u32(4) + "tEXt" + std::string("a\0bc", 4) + u32(0) + u32(half) + "IDAT" +
                              data.substr(0, half) + u32(0) + u32(length - half) + "IDAT" + data.substr(half) +
                              u32(0) + bytes.substr(idat + 12 + length);
    testutil::writeFile(dir.file("split.png"), split);
    expectSameImage(testutil::readScreenshot(dir.file("split.png")), image);

    // Not 8-bit RGBA: read as the engine reads it.
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < size_t(37) * 23 * 4; i += 4) rgb.insert(rgb.end(), image.data() + i, image.data() + i + 3);
    ASSERT_NE(stbi_write_png(dir.file("rgb.png").c_str(), 37, 23, 3, rgb.data(), 37 * 3), 0);
    const std::optional<Bitmap> engine = Bitmap::fromFile(dir.file("rgb.png"));
    ASSERT_TRUE(engine);
    expectSameImage(testutil::readScreenshot(dir.file("rgb.png")), *engine);

    // Missing, cut short, an unknown filter: nothing.
    EXPECT_FALSE(testutil::readScreenshot(dir.file("missing.png")));
    testutil::writeFile(dir.file("short.png"), bytes.substr(0, bytes.size() - 40));
    EXPECT_FALSE(testutil::readScreenshot(dir.file("short.png")));
    // A row with the unknown filter 7 in a stream made with the engine's codec, after the file's header.
    const std::string header = bytes.substr(0, idat);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < 23; ++y) {
        raw.push_back(y == 5 ? 7 : 0);
        raw.insert(raw.end(), image.data() + y * 37 * 4, image.data() + (y + 1) * 37 * 4);
    }
    std::vector<uint8_t> stream;
    compressBytes(raw, stream, 6);
    const std::string bad = header + u32(stream.size()) + "IDAT" +
                            std::string(stream.begin(), stream.end()) + u32(0) + u32(0) + "IEND" + u32(0);
    testutil::writeFile(dir.file("bad.png"), bad);
    EXPECT_FALSE(testutil::readScreenshot(dir.file("bad.png")));
    // The same stream with the row's filter known is read: the failure above is the filter's.
    raw[5 * (1 + 37 * 4)] = 0;
    compressBytes(raw, stream, 6);
    const std::string good = header + u32(stream.size()) + "IDAT" +
                             std::string(stream.begin(), stream.end()) + u32(0) + u32(0) + "IEND" + u32(0);
    testutil::writeFile(dir.file("good.png"), good);
    expectSameImage(testutil::readScreenshot(dir.file("good.png")), image);
}

} // namespace
