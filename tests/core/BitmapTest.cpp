#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/Bitmap.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5f) << what << " component " << k;
}

// A PNG signature and an IHDR chunk claiming the size; no pixel data.
std::string pngHeader(uint32_t width, uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    auto u32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(v >> shift));
    };
    u32(13);
    bytes += "IHDR";
    u32(width);
    u32(height);
    bytes += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    u32(0);                                          // CRC, not checked by the decoder
    return bytes;
}

TEST(BitmapTest, ConstructionAndPixels) {
    Bitmap empty(glm::uvec2(2, 3));
    ASSERT_EQ(empty.getSize(), glm::uvec2(2, 3));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(empty.data()[i], 0);

    const uint8_t bytes[8] = {1, 2, 3, 4, 200, 100, 50, 255};
    Bitmap copied(glm::uvec2(2, 1), bytes);
    EXPECT_EQ(copied.getColor({1, 0}), (RGBABytes{200, 100, 50, 255}));
    EXPECT_EQ(copied.getRGBA8({0, 0}), 0x01020304u);

    Bitmap moved = std::move(copied);
    EXPECT_EQ(moved.getColor({0, 0}), (RGBABytes{1, 2, 3, 4}));

    moved.setSRGBColor({0, 0}, glm::vec4(1.0f, 0.999f, 0.5f, -0.2f));
    EXPECT_EQ(moved.getColor({0, 0}), (RGBABytes{255, 254, 127, 0}));
    // 0.5 is 0.7354 in sRGB; 0.002 lies on the linear part of the curve.
    moved.setLinearColor({0, 0}, glm::vec4(0.0f, 0.5f, 0.002f, 0.5f));
    EXPECT_EQ(moved.getColor({0, 0}), (RGBABytes{0, 187, uint8_t(0.002f * 12.92f * 255.0f), 127}));
    glm::vec4 linear = moved.getLinearColor({1, 0});
    EXPECT_NEAR(linear.r, std::pow((200 / 255.0f + 0.055f) / 1.055f, 2.4f), 1e-6f);
    EXPECT_FLOAT_EQ(linear.a, 1.0f);
}

TEST(BitmapTest, Conversions) {
    EXPECT_EQ(Bitmap::encodeXYZW8(glm::vec4(1, 0.5f, 0, -0.2f)), 0xFF7F0000u);
    EXPECT_EQ(Bitmap::encodeXYZW8(glm::vec4(2, 1, 0.999f, 0)), 0xFFFFFE00u);
    EXPECT_EQ(Bitmap::encodeXYZW8(glm::vec4(NAN, 0, 0, 0)), 0u);
    glm::vec4 decoded = Bitmap::decodeXYZW8(0x80FF0040u);
    EXPECT_EQ(decoded, glm::vec4(128 / 255.0f, 1, 0, 64 / 255.0f));

    EXPECT_FLOAT_EQ(Bitmap::sRGBToLinear(glm::vec3(0.04f)).r, 0.04f / 12.92f);
    EXPECT_FLOAT_EQ(Bitmap::sRGBToLinear(glm::vec3(1.0f)).g, 1.0f);
    EXPECT_FLOAT_EQ(Bitmap::linearToSRGB(glm::vec3(0.003f)).b, 0.003f * 12.92f);
    for (float c : {0.0f, 0.02f, 0.2f, 0.7f, 1.0f})
        EXPECT_NEAR(Bitmap::linearToSRGB(Bitmap::sRGBToLinear(glm::vec3(c))).r, c, 1e-5f) << c;

    expectNear(Bitmap::rgb2hsv(glm::vec3(1, 0, 0)), glm::vec3(0, 1, 1), "red");
    expectNear(Bitmap::rgb2hsv(glm::vec3(0.5f)), glm::vec3(0, 0, 0.5f), "grey");
    expectNear(Bitmap::rgb2hsv(glm::vec3(0, 0, 1)), glm::vec3(2 / 3.0f, 1, 1), "blue");
    expectNear(Bitmap::hsv2rgb(glm::vec3(1 / 3.0f, 1, 1)), glm::vec3(0, 1, 0), "green");
    expectNear(Bitmap::hsv2rgb(glm::vec3(1 / 3.0f + 2.0f, 1, 1)), glm::vec3(0, 1, 0), "hue wraps");
    for (glm::vec3 rgb : {glm::vec3(0.2f, 0.6f, 0.4f), glm::vec3(0.9f, 0.1f, 0.5f), glm::vec3(0.3f, 0.3f, 0.8f)})
        expectNear(Bitmap::hsv2rgb(Bitmap::rgb2hsv(rgb)), rgb, "round trip");
}

TEST(BitmapTest, FilesAndTheDefault) {
    testutil::TempDir dir;
    testutil::LogCapture log;
    Bitmap image(glm::uvec2(3, 2));
    image.setColor({2, 1}, RGBABytes{10, 20, 30, 40});
    image.setColor({0, 0}, RGBABytes{255, 0, 0, 255});
    ASSERT_TRUE(image.writeToPNG(dir.file("a.png")));
    std::optional<Bitmap> read = Bitmap::fromFile(dir.file("a.png"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSize(), glm::uvec2(3, 2));
    EXPECT_EQ(read->getColor({2, 1}), (RGBABytes{10, 20, 30, 40}));
    EXPECT_EQ(read->getColor({0, 0}), (RGBABytes{255, 0, 0, 255}));
    EXPECT_FALSE(image.writeToPNG(dir.file("no/such/folder/a.png")));

    testutil::writeFile(dir.file("garbage.png"), "not an image");
    EXPECT_FALSE(Bitmap::fromFile(dir.file("garbage.png")));
    EXPECT_FALSE(Bitmap::fromFile(dir.file("missing.png")));

    Bitmap fallback = Bitmap::fromFileOrDefault(dir.file("missing.png"));
    ASSERT_EQ(fallback.getSize(), glm::uvec2(8, 8));
    const RGBABytes white{255, 255, 255, 255}, magenta{255, 0, 255, 255};
    EXPECT_EQ(fallback.getColor({0, 0}), white);
    EXPECT_EQ(fallback.getColor({4, 0}), magenta);
    EXPECT_EQ(fallback.getColor({4, 4}), white);
    EXPECT_EQ(fallback.getColor({3, 7}), magenta);
    EXPECT_EQ(log.with("Bitmap::fromFileOrDefault: Failed to load '" + dir.file("missing.png") +
                       "' - the default bitmap will be used."),
              std::vector<std::string>(1, "Bitmap::fromFileOrDefault: Failed to load '" + dir.file("missing.png") +
                                              "' - the default bitmap will be used."));
}

TEST(BitmapTest, OversizedImagesAreRefusedBeforeTheirPixelsAreAllocated) {
    testutil::TempDir dir;
    // Headers claiming huge sizes: a 40 GB allocation would end the process under the sanitizers.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{100000, 100000}, {16385, 1}, {1, 0x7FFFFFFF}}) {
        std::string path = dir.file("huge.png");
        testutil::writeFile(path, pngHeader(w, h));
        EXPECT_FALSE(Bitmap::fromFile(path)) << w << " x " << h;
    }

    Bitmap wide(glm::uvec2(Bitmap::maxDimension, 1));
    ASSERT_TRUE(wide.writeToPNG(dir.file("wide.png")));
    EXPECT_TRUE(Bitmap::fromFile(dir.file("wide.png"))) << "the bound itself is allowed";
    Bitmap tooWide(glm::uvec2(Bitmap::maxDimension + 1, 1));
    ASSERT_TRUE(tooWide.writeToPNG(dir.file("tooWide.png")));
    EXPECT_FALSE(Bitmap::fromFile(dir.file("tooWide.png")));
}

TEST(BitmapTest, NoiseJittersEachPixelByItsNoiseTexel) {
    Bitmap image(glm::uvec2(4, 2));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) image.setColor({x, y}, RGBABytes{128, 0, 0, 200});

    // Zero strengths leave the colour as it was, up to truncation on the way back.
    Bitmap calm = image;
    calm.applyNoiseHSV(Bitmap(glm::uvec2(1, 1)));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            RGBABytes c = calm.getColor({x, y});
            EXPECT_NEAR(c.r, 128, 1);
            EXPECT_EQ(c.g, 0);
            EXPECT_EQ(c.b, 0);
            EXPECT_NEAR(c.a, 200, 1);
        }

    // The noise tiles the image: its second column, all zero, leaves odd columns alone;
    // value noise alone keeps the hue (no green or blue appears).
    Bitmap noise(glm::uvec2(2, 1));
    noise.setColor({0, 0}, RGBABytes{0, 0, 255, 0});
    int changed = 0;
    for (int round = 0; round < 3; ++round) {
        Bitmap jittered = image;
        jittered.applyNoiseHSV(noise);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                RGBABytes c = jittered.getColor({x, y});
                EXPECT_EQ(c.g, 0);
                EXPECT_EQ(c.b, 0);
                if (x % 2 == 1) {
                    EXPECT_NEAR(c.r, 128, 1) << x << "," << y;
                } else if (std::abs(int(c.r) - 128) > 1) {
                    ++changed;
                }
            }
    }
    EXPECT_GT(changed, 6) << "value noise of full strength moves most pixels";
}

} // namespace
