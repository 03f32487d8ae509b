// The palette's derived variants, and the chat colours that server code
// keeps apart from the palette.
#include <gtest/gtest.h>

#include "core/ChatColor.h"
#include "gui/Color.h"

namespace {

// The variants come from float arithmetic, so each component is compared within 1e-5 instead of
// exactly; the case name and component index tell which one failed.
void expectNear(glm::vec4 actual, glm::vec4 expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

// The rows pin the factors. Tint multiplies the colour channels by 1.4, so 0.5 becomes 0.7 while
// 0.9 would be 1.26 and stops at 1. Shade multiplies them by 0.6 with a floor of 0, and both leave
// alpha alone. Border takes a quarter of each channel and 0.7 of alpha, so 8 gives 2.
TEST(ColorTest, Variants) {
    struct Case {
        const char* what;
        glm::vec4 actual, expected;
    } cases[] = {
        {"tint of action", Color::tint(Color::action), {0.02156f, 0.6328f, 0.02156f, 1}},
        {"tint of white stays white", Color::tint({1, 1, 1, 1}), {1, 1, 1, 1}},
        {"tint clamps each channel alone", Color::tint({0.9f, 0.5f, 0, 0.3f}), {1, 0.7f, 0, 0.3f}},
        {"shade of focused", Color::shade(Color::focused), {0.6f, 0.6f, 0.6f, 1}},
        {"shade never goes below 0", Color::shade({-1, 0.5f, 0, 0.5f}), {0, 0.3f, 0, 0.5f}},
        {"border of action", Color::borderVariant(Color::action), {0.00385f, 0.113f, 0.00385f, 0.7f}},
        {"border does not clamp", Color::borderVariant({8, 0, 0, 2}), {2, 0, 0, 1.4f}},
    };
    for (const Case& c : cases) expectNear(c.actual, c.expected, c.what);
}

// A chat colour has no alpha, so it is widened with 1 and compared exactly.
TEST(ColorTest, ChatColoursAreThePalettes) {
    struct Case {
        const char* what;
        glm::vec3 chat;
        glm::vec4 palette;
    } cases[] = {
        {"error", ChatColor::error, Color::error},
        {"success", ChatColor::success, Color::success},
        {"help", ChatColor::help, Color::help},
        {"command echo", ChatColor::cmdEcho, Color::cmdEcho},
    };
    for (const Case& c : cases) EXPECT_EQ(glm::vec4(c.chat, 1.0f), c.palette) << c.what;
}

} // namespace
