// The scroll panel: offsets kept within the content, the bar's geometry,
// wheel and bar drags, presses outside, and offsets shared through the
// state cache.
#include <gtest/gtest.h>

#include "gui/Color.h"
#include "gui/ScrollPanel.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

class ScrollPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
    // The recorded bar: track and thumb (the rectangles after the child's).
    struct Bar {
        glm::ivec2 thumbPosition, thumbSize;
        bool shown;
    };
    Bar drawAndReadBar(ScrollPanel& panel, glm::ivec2 size) {
        drawRoot(panel, size);
        auto solids = recorder.solids();
        for (size_t i = 0; i + 1 < solids.size(); ++i)
            if (solids[i].color == glm::vec4(0, 0, 0, 1) && solids[i + 1].color == Color::action)
                return {solids[i + 1].position, solids[i + 1].size, true};
        return {{0, 0}, {0, 0}, false};
    }
};

TEST_F(ScrollPanelTest, BarGeometryAndClamping) {
    int scroll = 150;
    auto* content = new ProbeWidget("content", {30, 200});
    ScrollPanel panel(scroll, 20, content);
    EXPECT_EQ(panel.getMinSize(), glm::ivec2(34, 20));
    struct Case {
        int scroll;
        int expectedScroll, thumbY;
    } cases[] = {{150, 150, 37}, {0, 0, 0}, {75, 75, 18}, {400, 150, 37}, {-20, 0, 0}};
    for (const Case& c : cases) {
        scroll = c.scroll;
        Bar bar = drawAndReadBar(panel, {60, 50});
        EXPECT_EQ(scroll, c.expectedScroll) << c.scroll; // clamped at every draw
        ASSERT_TRUE(bar.shown);
        EXPECT_EQ(bar.thumbPosition, glm::ivec2(56, c.thumbY)) << c.scroll;
        EXPECT_EQ(bar.thumbSize, glm::ivec2(4, 13)) << c.scroll; // 2500 / 200 rounded up
    }
    // The child keeps its full height beside the bar and is drawn moved up by the offset.
    scroll = 40;
    drawRoot(panel, {60, 50});
    EXPECT_EQ(content->getCurrentSize(), glm::ivec2(56, 200));
    EXPECT_EQ(content->absPos, glm::ivec2(0, -40));
    auto solids = recorder.solids();
    ASSERT_GE(solids.size(), 2u);
    EXPECT_EQ(solids[0].color, Color::scrollPanelBackground);
    EXPECT_EQ(solids[1].clip, glm::ivec4(0, 0, 56, 50)); // the child, clipped to the panel

    // A content that shrinks pulls the view back up.
    content->minSize = {30, 60};
    scroll = 40;
    drawRoot(panel, {60, 50});
    EXPECT_EQ(scroll, 10);
}

TEST_F(ScrollPanelTest, ContentThatFitsHasNoBar) {
    auto* content = new ProbeWidget("content", {30, 40});
    ScrollPanel panel(0, content);
    Bar bar = drawAndReadBar(panel, {60, 50});
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(content->getCurrentSize(), glm::ivec2(60, 50));
    // A press in the bar's column goes to the child.
    panel.onMouseMoved({58, 10});
    panel.onMouseDown(1);
    EXPECT_EQ(Widget::focused, content);
    panel.onMouseUp(1);
}

TEST_F(ScrollPanelTest, Wheel) {
    int scroll = 5;
    auto* content = new ProbeWidget("content", {30, 200});
    ScrollPanel panel(scroll, 20, content);
    panel.onResize({60, 50});
    panel.onMouseMoved({10, 10});
    struct Step {
        int start, amount, expected;
    } steps[] = {{5, 1, 0}, {145, -1, 150}, {50, 2, 26}, {50, -1, 62}};
    for (const Step& s : steps) {
        scroll = s.start;
        panel.onScroll(s.amount);
        EXPECT_EQ(scroll, s.expected) << s.start << " by " << s.amount;
        // The child learns its new position at once.
        EXPECT_EQ(content->getMousePos(), glm::ivec2(10, 10 + s.expected));
    }
    // Never passed on to the child.
    for (const std::string& line : ProbeWidget::log) EXPECT_EQ(line.find("scroll"), std::string::npos) << line;
    // Outside the panel the wheel changes nothing.
    panel.onMouseMoved({10, 70});
    scroll = 50;
    panel.onScroll(1);
    EXPECT_EQ(scroll, 50);
    EXPECT_EQ(content->getMousePos(), glm::ivec2(-1, -1)); // and nothing inside shows hover
}

TEST_F(ScrollPanelTest, BarDrag) {
    int scroll = 20;
    auto* content = new ProbeWidget("content", {30, 200});
    ScrollPanel panel(scroll, 20, content);
    panel.onResize({60, 50});
    // A press anywhere in the 4-pixel column starts a drag without jumping.
    panel.onMouseMoved({57, 30});
    panel.onMouseDown(1);
    EXPECT_EQ(scroll, 20);
    EXPECT_EQ(Widget::focused, &panel);
    EXPECT_EQ(Widget::dragged, nullptr); // the release comes through the tree
    EXPECT_TRUE(ProbeWidget::log.empty() || ProbeWidget::log.back().find("down") == std::string::npos);
    panel.onMouseMoved({57, 40});
    EXPECT_EQ(scroll, 60); // 10 pixels × 200 / 50
    panel.onMouseMoved({57, 100});
    EXPECT_EQ(scroll, 150);
    panel.onMouseMoved({57, 0});
    EXPECT_EQ(scroll, 0);
    // A panel that loses its height mid-drag ignores the movement.
    panel.onResize({60, 0});
    panel.onMouseMoved({57, 45});
    panel.onResize({60, 50});
    panel.onMouseUp(1);
    panel.onMouseMoved({57, 45});
    EXPECT_EQ(scroll, 0);

    // With the bar shown, a press outside the panel reaches nobody.
    panel.onMouseMoved({10, 60});
    ProbeWidget::log.clear();
    panel.onMouseDown(1);
    EXPECT_TRUE(ProbeWidget::log.empty());
    // A right press in the column is not a drag: it goes to the layout.
    panel.onMouseMoved({57, 10});
    panel.onMouseDown(3);
    panel.onMouseMoved({57, 30});
    EXPECT_EQ(scroll, 0);
}

TEST_F(ScrollPanelTest, PanelsFromOneStateKeyShareTheirOffset) {
    ScrollPanel first("/tests/scroll-panel", 20, new ProbeWidget("a", {30, 200}));
    ScrollPanel second("/tests/scroll-panel", 20, new ProbeWidget("b", {30, 200}));
    first.onResize({60, 50});
    second.onResize({60, 50});
    first.onMouseMoved({5, 5});
    first.onScroll(-3);
    second.onMouseMoved({5, 5});
    second.onScroll(-1);
    drawRoot(first, {60, 50});
    EXPECT_EQ(first.getCurrentSize(), glm::ivec2(60, 50));
    // Both moved the one offset: 36 + 12.
    Bar bar = drawAndReadBar(second, {60, 50});
    EXPECT_EQ(bar.thumbPosition.y, 50 * 48 / 200);
    // A later panel with the key starts where they left off.
    ScrollPanel third("/tests/scroll-panel", 20, new ProbeWidget("c", {30, 200}));
    bar = drawAndReadBar(third, {60, 50});
    EXPECT_EQ(bar.thumbPosition.y, 50 * 48 / 200);
}

TEST_F(ScrollPanelTest, SqueezedBelowZeroHeightDrawsNoBar) {
    // An empty content is "taller" than a negative height; there is nothing to scroll.
    ScrollPanel panel(0, new ProbeWidget("empty", {30, 0}));
    Bar bar = drawAndReadBar(panel, {40, -5});
    EXPECT_FALSE(bar.shown);
}

TEST_F(ScrollPanelTest, ZeroMinimumHeightTakesWhatItIsGiven) {
    ScrollPanel panel(0, new ProbeWidget("a", {30, 10}));
    EXPECT_EQ(panel.getMinSize(), glm::ivec2(34, 0));
    panel.onResize({40, 25});
    EXPECT_EQ(panel.getCurrentSize(), glm::ivec2(40, 25));
}

} // namespace
