// Animated values on a clock the test drives: whole 20 ms steps, time short of
// a step kept, time beyond the last step dropped, jumps after a second.
#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include "gui/StandardLerping.h"
#include "platform/Clock.h"

namespace {

uint64_t now = 5000;
uint64_t testClock() { return now; }

class AnimatingTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setMillisSource(testClock); }
    void TearDown() override { platform::setMillisSource(nullptr); }
};

TEST_F(AnimatingTest, StepsFollowTheClock) {
    // Each step moves a float halfway from 0 towards 1024 (exact in binary).
    struct Sample {
        uint64_t advance; // milliseconds before the sample
        float target, expected;
    } samples[] = {
        {0, 0, 0},       // the first sample returns the target
        {10, 1024, 0},   // 10 ms: no whole step yet
        {10, 1024, 512}, // 20 ms since the value last advanced: one step
        {35, 1024, 768}, // 35 ms: one step, 15 ms dropped
        {35, 1024, 896}, // again one step
        {5, 1024, 896},  // short of a step: the 5 ms are kept
    };
    Animating<float> halfway([](float current, float target) { return (current + target) / 2; });
    for (const Sample& s : samples) {
        now += s.advance;
        EXPECT_FLOAT_EQ(halfway.sample(s.target), s.expected) << "after " << s.advance << " ms";
    }
    // Exactly 1000 ms since the last advance: 50 steps towards 0, not a jump.
    now += 995;
    float fifty = halfway.sample(0);
    EXPECT_GT(fifty, 0.0f);
    EXPECT_FLOAT_EQ(fifty, 896.0f / 1125899906842624.0f); // 896 / 2^50
    // More than a second: a jump to the target.
    now += 1001;
    EXPECT_EQ(halfway.sample(64), 64.0f);
}

TEST_F(AnimatingTest, StandardFadeOfAColour) {
    StandardLerping<glm::vec4> fade;
    EXPECT_EQ(fade.sample({0, 0, 0, 1}), glm::vec4(0, 0, 0, 1));
    now += 20;
    glm::vec4 one = fade.sample({1, 1, 1, 1});
    now += 20;
    glm::vec4 two = fade.sample({1, 1, 1, 1});
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(one[i], 0.45f, 1e-6f);
        EXPECT_NEAR(two[i], 0.6975f, 1e-6f);
    }
    EXPECT_EQ(two.a, 1.0f);
    // Two steps at once from one sample 40 ms later.
    StandardLerping<glm::vec4> other;
    other.sample({0, 0, 0, 1});
    now += 45;
    EXPECT_NEAR(other.sample({1, 1, 1, 1}).r, 0.6975f, 1e-6f);
}

} // namespace
