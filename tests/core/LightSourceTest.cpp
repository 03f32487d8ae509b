// The light record the lighting programs read: its byte layout, the colour
// clamped to [0, 1] and the reach derived from the brightest channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/LightSource.h"

namespace light_source_test {

// position fills bytes 0 to 11, reach 12 to 15, color 16 to 27 and variance 28 to 31, so the
// fields meet without padding. Moving or widening one would shift what a reader of the raw bytes
// gets.
TEST(LightSourceTest, RecordLayoutIsTheProgramsThirtyTwoBytes) {
    EXPECT_EQ(sizeof(LightSource), 32u);
    EXPECT_EQ(offsetof(LightSource, position), 0u);
    EXPECT_EQ(offsetof(LightSource, reach), 12u);
    EXPECT_EQ(offsetof(LightSource, color), 16u);
    EXPECT_EQ(offsetof(LightSource, variance), 28u);
    const LightSource released;
    EXPECT_EQ(released.reach, 0);
    EXPECT_EQ(released.position, glm::ivec3(0));
}

// The rows fit reach = ceil(sqrt(600 * (brightest clamped channel + variance))), with 0 when that
// sum is negative, as in 1 - 2 = -1. Clamping comes first: a channel of 4 counts as 1 and gives
// 25, where unclamped it would give 49.
TEST(LightSourceTest, ColourIsClampedAndReachFollowsTheBrightestChannel) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        glm::vec3 color;
        float variance;
        glm::vec3 clamped;
        int32_t reach;
    } cases[] = {
        {"white, steady: ceil(sqrt(600))", {1, 1, 1}, 0, {1, 1, 1}, 25},
        {"above 1 is clamped before the reach", {4, 0.5f, 2}, 0, {1, 0.5f, 1}, 25},
        {"brightest channel only", {0.2f, 0.5f, 0.1f}, 0, {0.2f, 0.5f, 0.1f}, 18}, // sqrt(300) = 17.3
        {"variance adds to the channel", {1, 0, 0}, 1, {1, 0, 0}, 35},             // sqrt(1200) = 34.6
        {"negative channels are dark", {-1, -2, 0.05f}, 0, {0, 0, 0.05f}, 6},       // sqrt(30) = 5.48
        {"no light at all", {0, 0, 0}, 0, {0, 0, 0}, 0},
        {"negative variance cancelling the colour", {1, 0, 0}, -2, {1, 0, 0}, 0},
        {"a broken colour is dark", {nan, 1, nan}, 0, {0, 1, 0}, 25},
        {"a huge variance stops at the largest reach", {1, 1, 1}, 1e30f, {1, 1, 1}, LightSource::maxReach},
        {"a broken variance gives no reach", {1, 1, 1}, nan, {1, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        // -2147483647 has no exact float form, so a position that passed through float would come
        // back changed.
        const LightSource light({-8, 16, -2147483647}, c.color, c.variance);
        // NaN never equals itself, so the broken colour row passes only if its NaN channels were
        // really replaced by 0.
        EXPECT_EQ(light.color, c.clamped) << c.what;
        EXPECT_EQ(light.reach, c.reach) << c.what;
        EXPECT_EQ(light.position, glm::ivec3(-8, 16, -2147483647)) << c.what;
    }
}

} // namespace light_source_test
