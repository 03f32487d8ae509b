// Icon toggles as a radio group and switches: what they draw for their
// value and state, clicks, keys and the tab order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Row.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/Switch.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace {

// Drives IconToggle and Switch through their mouse and key handlers and judges them from two
// sides: the rectangles and texts the recorder holds after drawRoot, and the bound variable, the
// callback and the sounds. The widgets work on the test's own variable, so a change made on either
// side must show on the other. The pointer to the focused widget is static and outlives a single
// widget.
class ToggleTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Four bytes per pixel, hence 8 * 8 * 4. The tests expect a toggle with this icon to be 12
        // x 12, four more than the icon each way.
        Material::exitIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    // The move has to come first: the press and the release carry only a button, so the widget
    // knows the place from the last move. Button 1 is the left one, 3 the right.
    static void clickAt(Widget& widget, glm::ivec2 at, uint8_t button = 1) {
        widget.onMouseMoved(at);
        widget.onMouseDown(button);
        widget.onMouseUp(button);
    }
};

TEST_F(ToggleTest, ToggleGroupFollowsTheVariable) {
    int variable = 2, changes = 0;
    std::vector<IconToggle<int>*> toggles;
    // The toggles share one variable and each stands for its own value, so the toggle at index i
    // is the selected one when the variable is i + 1.
    for (int v : {1, 2, 3})
        toggles.push_back((new IconToggle<int>(variable, v, Material::exitIcon))->withChangedCallback([&] { ++changes; }));
    Row group(toggles[0], toggles[1], toggles[2]);
    EXPECT_EQ(toggles[0]->getMinSize(), glm::ivec2(12, 12));
    auto selectedOnes = [&] {
        // Moving the clock before the draw shows the toggles as they look some time after a
        // change, not in the moment of it.
        advanceClock(2000);
        drawRoot(group, {36, 12});
        std::vector<int> selected;
        // The row gives each toggle 12 of its 36 pixels, so x = 0, 12 or 24 divided by 12 is the
        // toggle's index. The variable at 2 gives a selected square at x = 12, thus index 1.
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12) && rect.color == Color::selection) selected.push_back(rect.position.x / 12);
        return selected;
    };
    EXPECT_EQ(selectedOnes(), std::vector<int>{1});
    variable = 3; // changed elsewhere
    EXPECT_EQ(selectedOnes(), std::vector<int>{2});

    silence();
    clickAt(group, {5, 5});
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(changes, 1);
    clickAt(group, {5, 5}); // the selected one again: sound and callback again
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(playing(Sound::select), 2);
    // x = 17 lies in the second toggle (12 to 23), which is not selected, so a right click that
    // did act would show as variable 2.
    clickAt(group, {17, 5}, 3); // a right click changes nothing
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Widget::dragged, nullptr);
}

TEST_F(ToggleTest, ToggleOutlineAndToolTipWhileHovered) {
    // 0 is the value of neither toggle, so both are drawn unselected and the outline comes from
    // hovering alone.
    int variable = 0;
    IconToggle<int> plain(variable, 1, Material::exitIcon);
    IconToggle<int> tipped(variable, 2, Material::exitIcon);
    tipped.withToolTip("When wire switches on");
    for (IconToggle<int>* toggle : {&plain, &tipped}) {
        toggle->onMouseMoved({3, 3});
        advanceClock(2000);
        drawRoot(*toggle, {12, 12});
        auto solids = recorder.solids();
        // One background and the four sides of the outline, drawn after it.
        ASSERT_EQ(solids.size(), 5u);
        EXPECT_EQ(solids[0].color, Color::widgetBackground);
        for (size_t i = 1; i < 5; ++i) EXPECT_EQ(solids[i].color, Color::focused);
        EXPECT_EQ(solids[1].size, glm::ivec2(1, 12));
        // The last side is the bottom row. It starts at x = 1 because the full-height strip
        // already covers the corner.
        EXPECT_EQ(solids[4].position, glm::ivec2(1, 11));
        // Emptied so that the text search below sees only what drawToolTip draws.
        recorder.clear();
        painter.drawToolTip(0, 0);
        EXPECT_EQ(recorder.findText(Font::generic, "When wire switches on").has_value(), toggle == &tipped);
    }
}

// The cell of the switch sheet drawn for each state: column by enabled and
// focused, row by the value.
TEST_F(ToggleTest, SwitchCells) {
    // Three columns of 27 by two rows of 8 make the 81 x 16 sheet.
    Material::switchUI.setPixels(81, 16, std::vector<uint8_t>(81 * 16 * 4, 255));
    // The last case is both disabled and focused and still expects column 54: being disabled
    // outranks the focus.
    struct Case {
        bool value, enabled, focused;
        glm::ivec2 cell;
    } cases[] = {
        {false, true, false, {0, 0}}, {true, true, false, {0, 8}},  {false, true, true, {27, 0}},
        {true, true, true, {27, 8}},  {false, false, false, {54, 0}}, {true, false, true, {54, 8}},
    };
    for (const Case& c : cases) {
        bool value = c.value;
        Switch toggle(value, [](bool) {});
        toggle.enabledIf([&] { return c.enabled; });
        if (c.focused) toggle.focus();
        EXPECT_EQ(toggle.getMinSize(), glm::ivec2(27, 8));
        drawRoot(toggle, {27, 8});
        ASSERT_EQ(recorder.rects.size(), 1u);
        EXPECT_EQ(recorder.rects[0].material, &Material::switchUI);
        EXPECT_EQ(recorder.rects[0].texPosition, c.cell);
        EXPECT_EQ(recorder.rects[0].texSize, glm::ivec2(27, 8));
        // The switch dies at the end of this pass, and the static pointer must not carry its focus
        // into the next case.
        Widget::focused = nullptr;
    }
}

TEST_F(ToggleTest, SwitchFlipsByClickAndKeys) {
    bool value = false, enabled = true;
    std::vector<bool> seen;
    Switch toggle(value, [&](bool now) { seen.push_back(now); });
    toggle.enabledIf([&] { return enabled; });
    drawRoot(toggle, {27, 8});
    silence();
    clickAt(toggle, {3, 3});
    EXPECT_TRUE(value);
    EXPECT_EQ(playing(Sound::switchFlip), 1);
    EXPECT_EQ(Widget::focused, &toggle); // a clicked switch has the focus
    toggle.onKeyDown(KeySpace);
    toggle.onKeyDown(KeyReturn);
    toggle.onKeyDown('x');
    // From false, the click gives true, Space false and Return true; 'x' adds no entry.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(playing(Sound::switchFlip), 1); // keys flip silently
    clickAt(toggle, {3, 3}, 3);
    EXPECT_TRUE(value);

    std::vector<Widget*> order;
    toggle.getInternalTabOrder(order);
    EXPECT_EQ(order.size(), 1u);
    // The condition reads this variable by reference, so the switch is disabled at once, without
    // being drawn again.
    enabled = false;
    // Without clearing, the entry from the first call would hide whether the disabled switch adds
    // itself.
    order.clear();
    toggle.getInternalTabOrder(order);
    EXPECT_TRUE(order.empty());
    clickAt(toggle, {3, 3});
    toggle.onKeyDown(KeySpace);
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
