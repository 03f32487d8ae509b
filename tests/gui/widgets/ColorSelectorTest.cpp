// The colour selector: its swatch and outline, the opaque colour, what opens
// its popup, and the popup's three sliders each editing one byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "gui/widgets/ColorSelector.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"

namespace color_selector_test {

class ColorSelectorTest : public testutil::GuiTest {
protected:
    void TearDown() override {
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        GuiTest::TearDown();
    }
};

TEST_F(ColorSelectorTest, SwatchInItsOutlineAndAlwaysOpaque) {
    RGBABytes color{255, 0, 51, 0};
    ColorSelector selector(color);
    EXPECT_EQ(selector.getMinSize(), glm::ivec2(16, 8));
    advanceClock(2000); // the outline's fade jumps after a pause
    drawRoot(selector, {16, 8});
    EXPECT_EQ(color.a, 255) << "drawing makes the colour opaque";
    std::vector<testutil::GuiRecorder::Rect> solids = recorder.solids();
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_EQ(solids[0].position, glm::ivec2(0, 0));
    EXPECT_EQ(solids[0].size, glm::ivec2(16, 8));
    EXPECT_EQ(solids[0].color, Color::widgetBackground);
    EXPECT_EQ(solids[1].position, glm::ivec2(1, 1));
    EXPECT_EQ(solids[1].size, glm::ivec2(14, 6));
    EXPECT_EQ(solids[1].color, glm::vec4(1.0f, 0.0f, 0.2f, 1.0f));
    // Under the pointer the outline turns white.
    selector.onMouseMoved({3, 3});
    advanceClock(2000);
    drawRoot(selector, {16, 8});
    EXPECT_EQ(recorder.solids()[0].color, glm::vec4(1, 1, 1, 1));
}

TEST_F(ColorSelectorTest, WhatOpensThePopup) {
    const struct {
        const char* name;
        bool pressInside;   // a mouse button pressed with the pointer inside
        bool pressOutside;  // a mouse button pressed with the pointer outside
        uint8_t button;
        uint32_t key;       // a key pressed while focused (0: none)
        bool opens;
    } cases[] = {
        {"left button inside", true, false, 1, 0, true},
        {"right button inside", true, false, 3, 0, true},
        {"middle button inside", true, false, 2, 0, true},
        {"left button outside", false, true, 1, 0, false},
        {"Space", false, false, 0, KeySpace, true},
        {"Return", false, false, 0, KeyReturn, true},
        {"another key", false, false, 0, 'a', false},
    };
    for (const auto& c : cases) {
        RGBABytes color{1, 2, 3, 255};
        ColorSelector selector(color);
        drawRoot(selector, {16, 8});
        silence();
        if (c.pressInside || c.pressOutside) {
            selector.onMouseMoved(c.pressInside ? glm::ivec2(4, 4) : glm::ivec2(40, 4));
            selector.onMouseDown(c.button);
            selector.onMouseUp(c.button);
        } else {
            selector.focus();
            selector.onKeyDown(c.key);
        }
        EXPECT_EQ(Widget::popupLayers.size(), c.opens ? 1u : 0u) << c.name;
        if (c.opens) {
            EXPECT_EQ(Widget::popupLayers.front().host, &selector) << c.name;
        }
        EXPECT_EQ(playing(Sound::select), c.opens ? 1 : 0) << c.name;
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

// Each slider of the popup edits its own byte and runs the callback; alpha
// has no slider.
TEST_F(ColorSelectorTest, TheSlidersEditOneByteEach) {
    const struct {
        const char* caption;
        RGBABytes after; // the first slider's knob dragged to the far left
    } cases[] = {
        {"Red: 10", {0, 20, 30, 255}},
        {"Green: 20", {10, 0, 30, 255}},
        {"Blue: 30", {10, 20, 0, 255}},
    };
    for (const auto& c : cases) {
        RGBABytes color{10, 20, 30, 255};
        int calls = 0;
        ColorSelector selector(color);
        selector.withChangedCallback([&] { ++calls; });
        drawRoot(selector, {16, 8});
        selector.onMouseMoved({4, 4});
        selector.onMouseDown(1);
        selector.onMouseUp(1);
        Widget* popup = Widget::getTopPopup();
        ASSERT_NE(popup, nullptr);
        drawRoot(*popup, {320, 200});
        std::vector<std::string> captions;
        for (const auto& text : recorder.texts(Font::generic)) captions.push_back(text.text);
        EXPECT_EQ(captions, (std::vector<std::string>{"Red: 10", "Green: 20", "Blue: 30"}));
        auto found = recorder.findText(Font::generic, c.caption);
        ASSERT_TRUE(found) << c.caption;
        // Press on the caption's slider, then drag to the left of the popup.
        popup->onMouseMoved(found->position + glm::ivec2(1, 1));
        popup->onMouseDown(1);
        popup->onMouseMoved({-50, found->position.y + 1});
        popup->onMouseUp(1);
        EXPECT_EQ(color, c.after) << c.caption;
        EXPECT_EQ(calls, 2) << c.caption << ": the press and the drag";
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

} // namespace color_selector_test
