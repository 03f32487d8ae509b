#include <gtest/gtest.h>

#include "core/Bitmap.h"
#include "support/TestUtil.h"

namespace {

TEST(BitmapTest, LinearColoursAreStoredAsTruncatedSRGBBytes) {
    const struct {
        glm::vec4 linear;
        RGBABytes stored;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        // 1.055 - 0.055 is just below 1 in single precision.
        {{1, 1, 1, 1}, {254, 254, 254, 255}},
        {{0.5f, 0.002f, 0.0031308f, 0.999f}, {187, 6, 10, 254}}, // alpha is not converted
        {{2, -0.5f, 0.2140f, 0.5f}, {255, 0, 127, 127}},          // clamped; 0.4999 truncates to 127
    };
    Bitmap bitmap({1, 1});
    for (const auto& c : cases) {
        bitmap.setLinearColor({0, 0}, c.linear);
        RGBABytes got = bitmap.getColor({0, 0});
        EXPECT_EQ(got, c.stored) << c.linear.r << " -> " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " "
                                 << int(got.a);
    }
}

TEST(BitmapTest, PNGFilesReadBackTheSamePixels) {
    testutil::TempDir dir;
    Bitmap bitmap({3, 2});
    bitmap.setColor({0, 0}, {1, 2, 3, 4});
    bitmap.setColor({2, 1}, {250, 128, 0, 255});
    bitmap.writeToPNG(dir.file("out.png"));
    auto read = Bitmap::fromFile(dir.file("out.png"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->getSize(), glm::uvec2(3, 2));
    EXPECT_EQ(std::vector<uint8_t>(read->data(), read->data() + 24), std::vector<uint8_t>(bitmap.data(), bitmap.data() + 24));
}

} // namespace
