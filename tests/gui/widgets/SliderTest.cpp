// Sliders: the value from the pointer while dragging (also beyond both ends),
// the callback at every motion, the knob and the caption.
#include <gtest/gtest.h>

#include <cstdint>

#include "gui/Color.h"
#include "gui/widgets/Slider.h"
#include "render/Font.h"
#include "render/TextLayout.h"
#include "support/client/GuiTest.h"

namespace {

// Drives sliders with pointer events and compares the bound variable, the number of callbacks and
// the drawn rectangles. A slider writes straight into the variable it was given, so the tests read
// the result there. Drawing comes first because it gives the slider the 100 x 12 size against
// which pointer positions are measured. A left press starts a drag, motion updates the value until
// the release, and positions beyond the ends give the minimum or maximum.
class SliderTest : public testutil::GuiTest {};

TEST_F(SliderTest, DraggingMapsThePointerOntoTheRange) {
    int value = 10, calls = 0;
    Slider<int> slider(value, 0, 100, "$+%", [&] { ++calls; });
    EXPECT_EQ(slider.getMinSize(), glm::ivec2(100, 12));
    drawRoot(slider, {100, 12});
    struct Step {
        int x;
        int value;
    } steps[] = {{50, 50}, {-20, 0}, {130, 100}, {99, 99}, {99, 99}};
    // This motion comes before the press and does not count. The six calls expected below are the
    // press and the five steps.
    slider.onMouseMoved({steps[0].x, 5});
    slider.onMouseDown(1);
    EXPECT_EQ(value, 50);
    for (const Step& s : steps) {
        slider.onMouseMoved({s.x, 5});
        EXPECT_EQ(value, s.value) << s.x;
    }
    // A press and every motion while dragging call back, unchanged values too.
    EXPECT_EQ(calls, 6);
    // The release ends the drag: moving to x 10 afterwards would otherwise set 10 and make a
    // seventh call.
    slider.onMouseUp(1);
    slider.onMouseMoved({10, 5});
    EXPECT_EQ(value, 99);
    EXPECT_EQ(calls, 6);
    // Another button does not move it.
    slider.onMouseDown(3);
    EXPECT_EQ(value, 99);
}

TEST_F(SliderTest, RangesThatDoNotStartAtZero) {
    int resolution = 50;
    Slider<int> slider(resolution, 1, 100, "$+%", [] {});
    drawRoot(slider, {100, 12});
    // The left end stands for the minimum, not for zero: x 0 gives 1 in the range 1 to 100.
    slider.onMouseMoved({0, 5});
    slider.onMouseDown(1);
    EXPECT_EQ(resolution, 1); // never 0
    slider.onMouseUp(1);
    uint8_t red = 0;
    // The value is stored as uint8_t but handled as int. A uint8_t written to a stream comes out
    // as a character, which would spoil the caption, and x 130 must stop at 255 instead of
    // wrapping.
    Slider<uint8_t, int> channel(red, 0, 255, "Red: $+", [] {});
    drawRoot(channel, {100, 12});
    channel.onMouseMoved({50, 5});
    channel.onMouseDown(1);
    channel.onMouseMoved({130, 5});
    EXPECT_EQ(red, 255);
    drawRoot(channel, {100, 12});
    EXPECT_TRUE(recorder.findText(Font::generic, "Red: 255")); // shown as a number
}

TEST_F(SliderTest, KnobAndCaption) {
    // The knob is 4 wide inside a one-pixel border, so it travels 100 - 2 - 4 = 94 pixels from x
    // 1. Value 50 gives 1 + 47 = 48, value 100 gives 95.
    struct Case {
        int value;
        int knobX;
    } cases[] = {{0, 1}, {100, 95}, {50, 48}};
    for (const Case& c : cases) {
        int value = c.value;
        Slider<int> slider(value, 0, 100, "$+ chunks", [] {});
        drawRoot(slider, {100, 12});
        auto solids = recorder.solids();
        // In drawing order: the whole slider, the black inside, the knob.
        ASSERT_EQ(solids.size(), 3u);
        EXPECT_EQ(solids[0].size, glm::ivec2(100, 12));
        EXPECT_EQ(solids[1].position, glm::ivec2(1, 1));
        EXPECT_EQ(solids[1].color, glm::vec4(0, 0, 0, 1));
        EXPECT_EQ(solids[2].position, glm::ivec2(c.knobX, 1)) << c.value;
        EXPECT_EQ(solids[2].size, glm::ivec2(4, 10));
        EXPECT_EQ(solids[2].color, Color::action);
        const std::string caption = std::to_string(c.value) + " chunks";
        auto text = recorder.findText(Font::generic, caption);
        ASSERT_TRUE(text);
        const glm::ivec2 size = TextLayout::measure(Font::generic, caption);
        EXPECT_EQ(text->position, glm::ivec2((100 - size.x) / 2, (12 - size.y) / 2));
    }
}

} // namespace
