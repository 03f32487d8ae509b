// Spin boxes: the buttons within the bounds, typed entry ended by Enter or
// by the focus moving away, and the numbers typed entry accepts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "gui/Widget.h"
#include "gui/widgets/SpinBox.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

// The row: minus 0..13, the value 14..45, plus 46..59 (GUI pixels).
const glm::ivec2 spinMinus{5, 5}, spinValue{30, 5}, spinPlus{50, 5};

class SpinBoxTest : public testutil::GuiTest {
protected:
    // One full left click at a point of the box. The draw comes first so that the parts are laid
    // out before the pointer reaches them, and the pointer leaves afterwards so that no hover
    // carries over into the next step.
    template <typename T>
    void click(SpinBox<T>& box, glm::ivec2 at) {
        drawRoot(box, {60, 14});
        box.onMouseMoved(at);
        box.onMouseDown(1);
        box.onMouseUp(1);
        box.onMouseMoved({-1, -1});
    }
    // Clicks the value, types the text and presses Return; the shown number after it.
    template <typename T>
    std::string typeIn(SpinBox<T>& box, const std::string& text) {
        click(box, spinValue);
        drawRoot(box, {60, 14}); // the value box turns into the field
        EXPECT_TRUE(box.isEditing());
        // Without a field the calls below would go through a null pointer. The returned text
        // equals no number, so a caller that compares it fails too.
        if (!Widget::focused) return "no field";
        // The typed text replaces the old number: with 5 in the box, "007" gives 7, whereas
        // appending would make 5007 and end at the maximum 9.
        Widget::focused->onTextInput(text);
        Widget::focused->onKeyDown(KeyReturn);
        // The shown number is read from the recorder, so the box has to be drawn again after
        // Return. The value is the last text of that draw.
        drawRoot(box, {60, 14});
        EXPECT_FALSE(box.isEditing());
        auto texts = recorder.texts(Font::generic);
        return texts.empty() ? "" : texts.back().text;
    }
};

TEST_F(SpinBoxTest, ButtonsStepWithinTheBounds) {
    int value = 8, changes = 0;
    SpinBox<int> box(value, 0, 9, [&] { ++changes; });
    click(box, spinPlus);
    EXPECT_EQ(value, 9);
    click(box, spinPlus); // at the maximum: nothing, no callback
    EXPECT_EQ(value, 9);
    EXPECT_EQ(changes, 1);
    click(box, spinMinus);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(changes, 2);
    // The owner changes the variable behind the box's back. The next click has to start from 0; a
    // remembered 8 would step to 7.
    value = 0;
    click(box, spinMinus);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(changes, 2);
    // Disabled: neither the buttons nor the value react.
    box.enabledIf([] { return false; });
    // Plus is the button that tells: from 0 it would step to 1 if the box were enabled, while
    // minus would do nothing anyway.
    click(box, spinPlus);
    click(box, spinValue);
    drawRoot(box, {60, 14});
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(box.isEditing());
}

TEST_F(SpinBoxTest, TypedNumbers) {
    // Whole numbers outside the bounds are clamped: "-3" becomes 0 and "12" becomes 9. Text that
    // is not entirely a number, has a leading space or plus sign, or does not fit an int leaves 5
    // in place. The callback runs when the value changes, so typing "5" over 5 gives none.
    struct Case {
        const char* typed;
        int expected;
        int changes;
    } signedCases[] = {
        {"007", 7, 1}, {"-3", 0, 1}, {"12", 9, 1}, {"abc", 5, 0}, {"", 5, 0}, {"4x", 5, 0}, {" 4", 5, 0},
        {"+4", 5, 0},  {"5", 5, 0},  {"99999999999", 5, 0},
    };
    for (const Case& c : signedCases) {
        int value = 5, changes = 0;
        SpinBox<int> box(value, 0, 9, [&] { ++changes; });
        const std::string shown = typeIn(box, c.typed);
        EXPECT_EQ(value, c.expected) << c.typed;
        EXPECT_EQ(changes, c.changes) << c.typed;
        // After a refused entry the box shows the old number again, not the typed text.
        EXPECT_EQ(shown, std::to_string(c.expected)) << c.typed;
    }
    // "-1" is refused, neither wrapped to 4294967295 nor raised to the minimum 1. The largest
    // uint32_t is accepted, one more is refused, and "0" is a valid number that is raised to 1.
    struct UnsignedCase {
        const char* typed;
        uint32_t expected;
    } unsignedCases[] = {{"-1", 3}, {"4294967295", 4294967295u}, {"4294967296", 3}, {"0", 1}};
    for (const UnsignedCase& c : unsignedCases) {
        uint32_t value = 3;
        SpinBox<uint32_t> box(value, 1, std::numeric_limits<uint32_t>::max(), [] {});
        typeIn(box, c.typed);
        EXPECT_EQ(value, c.expected) << c.typed;
    }
}

TEST_F(SpinBoxTest, FocusMovingAwayEndsTheEntryLikeEnter) {
    int value = 5, changes = 0;
    SpinBox<int> box(value, 0, 9, [&] { ++changes; });
    click(box, spinValue);
    drawRoot(box, {60, 14});
    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onTextInput("2");
    testutil::ProbeWidget elsewhere("elsewhere");
    // No Return is sent. The entry is checked after the draw that follows the loss of focus.
    elsewhere.focus();
    drawRoot(box, {60, 14});
    EXPECT_EQ(value, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(box.isEditing());
    // Drawn once more after editing has ended, so the text read here is that of the plain value
    // box.
    drawRoot(box, {60, 14});
    EXPECT_EQ(recorder.texts(Font::generic).back().text, "2");
}

} // namespace
