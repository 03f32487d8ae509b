// Popup placement, the popup container's frame and cursor, menu entries and
// tool tips.
#include <gtest/gtest.h>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/MenuButton.h"
#include "gui/PopupContainer.h"
#include "gui/PopupPresentation.h"
#include "gui/ToolTip.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

// Feeds sizes, mouse positions and presses straight into popup widgets and then checks return
// values, the rectangles and texts held by the recorder, playing sounds, and the static state of
// Widget. Events go in by hand, so a test gives a widget its size and pointer position before
// pressing it, and draws again before reading new rectangles. ProbeWidget stands in as content and
// writes what it hears to one static log, which the fixture empties before each test so that
// earlier entries cannot leak in.
class PopupTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
};

// A full-screen box depends only on the screen: 0.15 of 333 × 101 truncates to margins of 49 and
// 15, leaving 333 - 98 = 235 by 101 - 30 = 71. A box relative to its host is the content plus one
// pixel of frame on each side, moved back until it fits: 100 wide becomes 102, so x drops from 290
// to 320 - 102 = 218. The position stops at 0 even when the box is wider than the screen.
TEST_F(PopupTest, Placement) {
    using Box = std::pair<glm::ivec2, glm::ivec2>;
    struct Case {
        const char* what;
        PopupPresentation presentation;
        glm::ivec2 host, screen, content;
        // Position first, then size, both including the frame.
        Box expected;
    } cases[] = {
        {"margin 0.2 of 480 × 270",
         PopupPresentation::fullscreenWithMargin(0.2f),
         {7, 7},
         {480, 270},
         {1, 1},
         {{96, 54}, {288, 162}}},
        {"margin 0.15",
         PopupPresentation::fullscreenWithMargin(0.15f),
         {0, 0},
         {333, 101},
         {1, 1},
         {{49, 15}, {235, 71}}},
        {"at the host plus the offset",
         PopupPresentation::relToHost({5, 6}),
         {20, 30},
         {320, 200},
         {40, 10},
         {{25, 36}, {42, 12}}},
        {"pushed left at the right edge",
         PopupPresentation::relToHost({0, 0}),
         {290, 10},
         {320, 200},
         {100, 10},
         {{218, 10}, {102, 12}}},
        {"pushed up at the bottom",
         PopupPresentation::relToHost({0, 5}),
         {10, 195},
         {320, 200},
         {10, 50},
         {{10, 148}, {12, 52}}},
        {"wider than the screen: at 0, overflowing",
         PopupPresentation::relToHost({0, 0}),
         {50, 0},
         {320, 200},
         {400, 10},
         {{0, 0}, {402, 12}}},
    };
    for (const Case& c : cases) {
        ProbeWidget content("content", c.content);
        EXPECT_EQ(c.presentation.layout(c.host, c.screen, &content), c.expected) << c.what;
    }
}

TEST_F(PopupTest, ContainerFramesItsContentAndFollowsItsSize) {
    // The container owns the content, so the test keeps only a raw pointer that is good while the
    // container lives.
    auto* content = new ProbeWidget("content", {40, 20});
    PopupContainer container({100, 50}, PopupPresentation::relToHost({0, 0}), content);
    EXPECT_EQ(container.getMinSize(), glm::ivec2(42, 22));
    container.onMouseMoved({5, 5}); // over the container, outside the content
    // Set to something other than the default first, so the checks after the draw can tell that
    // the container put the default back.
    Widget::setCursor(Material::textCursor, {2, 4});
    drawRoot(container, {320, 200});
    EXPECT_EQ(Widget::currentCursor, &Material::cursor); // hidden under the popup
    EXPECT_EQ(Widget::currentHotPoint, glm::ivec2(0, 0));
    auto solids = recorder.solids();
    ASSERT_EQ(solids.size(), 3u);
    EXPECT_EQ(solids[0].position, glm::ivec2(100, 50)); // the white frame
    EXPECT_EQ(solids[0].size, glm::ivec2(42, 22));
    EXPECT_EQ(solids[0].color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(solids[1].position, glm::ivec2(101, 51));
    EXPECT_EQ(solids[1].size, glm::ivec2(40, 20));
    EXPECT_EQ(solids[1].color, Color::widgetBackground);
    EXPECT_EQ(content->absPos, glm::ivec2(101, 51));

    // The content grew: the box follows at the next layout.
    content->minSize = {60, 20};
    // Changing minSize alone moves nothing; the container measures its content again when it is
    // laid out.
    container.onResize({320, 200});
    EXPECT_EQ(content->getCurrentSize(), glm::ivec2(60, 20));
}

TEST_F(PopupTest, MenuEntries) {
    ProbeWidget host("host");
    std::vector<std::string> chosen;
    bool enabled = true;
    // The condition captures the flag by reference and is asked again later, so flipping the flag
    // below changes this same entry.
    auto* entry = (new MenuButton("Copy", [&] { chosen.push_back("copy"); }))->enabledIf([&] { return enabled; });
    auto* open =
        (new MenuButton(new ProbeWidget("face", {20, 6}), [&] { chosen.push_back("open"); }))->withoutClosingPopup();
    // The two entries are not inside this popup. It is here only so that there is a top popup for
    // an entry to close or leave open.
    host.open(PopupPresentation::relToHost({0, 0}), new ProbeWidget("placeholder"));
    EXPECT_EQ(open->getMinSize(), glm::ivec2(22, 8));

    // The size and position must come before the press, since (3, 3) counts as inside only once
    // the button has its 30 × 10 area.
    auto click = [](MenuButton* button, uint8_t which = 1) {
        button->onResize({30, 10});
        button->onMouseMoved({3, 3});
        button->onMouseDown(which);
        button->onMouseUp(which);
    };
    // Disabled: no action, no sound, the popup stays.
    enabled = false;
    click(entry);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(playing(Sound::select), 0);
    EXPECT_TRUE(Widget::anyPopupsOpen());
    // The right button never chooses.
    enabled = true;
    click(entry, 3);
    EXPECT_TRUE(chosen.empty());
    // Without closing: the action runs with the select sound, the popup stays.
    click(open);
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
    EXPECT_EQ(playing(Sound::select), 1);
    EXPECT_TRUE(Widget::anyPopupsOpen());
    // An ordinary entry closes the top popup after its action.
    click(entry);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(chosen, (std::vector<std::string>{"open", "copy"}));
    EXPECT_FALSE(Widget::anyPopupsOpen());
    // Released outside: nothing.
    entry->onMouseMoved({40, 3});
    // x = 40 lies past the 30-pixel width that the last click gave the entry.
    entry->onMouseUp(1);
    EXPECT_EQ(chosen.size(), 2u);
    // The face is not told of presses.
    EXPECT_TRUE(std::none_of(ProbeWidget::log.begin(), ProbeWidget::log.end(),
                             [](const std::string& l) { return l.rfind("face down", 0) == 0; }));
    // Neither entry was handed to a parent, so the test deletes both itself.
    delete entry;
    delete open;
}

TEST_F(PopupTest, MenuEntryHighlightFades) {
    MenuButton entry(new ProbeWidget("face", {20, 6}), [] {});
    // Outside the entry, so the first draw has a fully transparent target.
    entry.onMouseMoved({-1, -1});
    drawRoot(entry, {30, 10});
    EXPECT_EQ(recorder.solids()[0].color, glm::vec4(0, 0, 0, 0));
    // Hovered: 45 % of the way per 20 ms.
    entry.onMouseMoved({3, 3});
    advanceClock(20);
    drawRoot(entry, {30, 10});
    glm::vec4 step = recorder.solids()[0].color;
    EXPECT_NEAR(step.g, Color::selection.g * 0.45f, 1e-6f);
    EXPECT_NEAR(step.a, 0.45f, 1e-6f);
    // Disabled: it fades back to nothing.
    entry.enabledIf([] { return false; });
    // Ten steps of 20 ms leave 0.55^10, about 0.0025, of the earlier 0.45 alpha, well under the
    // limit. The pointer is still inside, so only the disabling causes the fade.
    advanceClock(200);
    drawRoot(entry, {30, 10});
    EXPECT_LT(recorder.solids()[0].color.a, 0.01f);
    // Not drawn for more than a second: it starts at its target.
    entry.enabledIf([] { return true; });
    advanceClock(1001);
    drawRoot(entry, {30, 10});
    // An exact comparison works here because the colour is taken over whole, not blended.
    EXPECT_EQ(recorder.solids()[0].color, Color::selection);
}

TEST_F(PopupTest, ToolTipLinesSizeAndDrawing) {
    ToolTip tip;
    tip.addLine(glm::vec4(1, 0, 0, 1), "a\nbb\nccc");
    tip.addLine("end\n");
    // Three lines come from the first call and two from the second, because a trailing newline
    // adds an empty line that also takes up height.
    ASSERT_EQ(tip.getLines().size(), 5u);
    std::vector<std::string> texts;
    for (const ToolTip::Line& line : tip.getLines()) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "bb", "ccc", "end", ""}));
    EXPECT_EQ(tip.getLines()[2].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(tip.getLines()[3].color, Color::faded);
    // The widest line is 11 pixels ("ccc" and "end"): (11 + 4) × (8 × 5 + 3).
    EXPECT_EQ(tip.getSize(), glm::ivec2(15, 43));

    beginFrame();
    tip.draw(painter, 10, 20);
    auto solids = recorder.solids();
    // Four one-pixel edges, then the background. With size 15 × 43 at (10, 20), the right edge is
    // at 10 + 15 - 1 = 24 and the bottom edge at 20 + 43 - 1 = 62.
    ASSERT_EQ(solids.size(), 5u);
    EXPECT_EQ(solids[0].position, glm::ivec2(10, 20)); // top edge
    EXPECT_EQ(solids[0].size, glm::ivec2(15, 1));
    EXPECT_EQ(solids[2].position, glm::ivec2(24, 20)); // right edge
    EXPECT_EQ(solids[3].position, glm::ivec2(10, 62)); // bottom edge
    EXPECT_EQ(solids[4].color, glm::vec4(0, 0, 0, 0.95f));
    auto ccc = recorder.findText(Font::generic, "ccc");
    ASSERT_TRUE(ccc.has_value());
    // Text starts two pixels in from the corner, and "ccc" is the third line, two 8-pixel rows
    // down: y = 38.
    EXPECT_EQ(ccc->position, glm::ivec2(12, 22 + 2 * 8));
    EXPECT_EQ(ccc->color, glm::vec4(1, 0, 0, 1));

    // No lines: nothing at all.
    beginFrame();
    ToolTip().draw(painter, 0, 0);
    EXPECT_TRUE(recorder.rects.empty());
}

TEST_F(PopupTest, TheLastToolTipOfAPassWins) {
    beginFrame();
    painter.createToolTip().addLine("first");
    painter.createToolTip().addLine("second");
    // Creating a tool tip draws nothing; the painter holds one until this call, and the second
    // creation has already replaced the first.
    painter.drawToolTip(0, 0);
    EXPECT_FALSE(recorder.findText(Font::generic, "first").has_value());
    EXPECT_TRUE(recorder.findText(Font::generic, "second").has_value());
    // A new pass discards it.
    beginFrame();
    painter.drawToolTip(0, 0);
    EXPECT_TRUE(recorder.rects.empty());
}

} // namespace
