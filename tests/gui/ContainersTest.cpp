// The one-child containers, panels, separators, portals and pages.
#include <gtest/gtest.h>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/CompoundWidget.h"
#include "gui/Frame.h"
#include "gui/HorizontalSeparator.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Portal.h"
#include "gui/Row.h"
#include "gui/VerticalSeparator.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

// Each test lays a container out at a chosen size and reads the result from the probe child or
// from the recorded rectangles. The containers take raw child pointers, so a test can keep its own
// pointer to look at the child afterwards.
class ContainersTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The log is static and outlives a test, so entries left by an earlier one would break the
        // exact comparisons below.
        ProbeWidget::log.clear();
    }
    // Where the child lands: its top-left corner (from the recorded draw) and size.
    std::pair<glm::ivec2, glm::ivec2> placed(Widget& container, ProbeWidget* child, glm::ivec2 size) {
        // The draw has to come first: it is what gives the child its size and its absPos.
        drawRoot(container, size);
        return {child->absPos, child->getCurrentSize()};
    }
};

TEST_F(ContainersTest, OneChildContainers) {
    using Box = std::pair<glm::ivec2, glm::ivec2>;
    // Centre halves the spare space: (10 - 4) / 2 = 3. When the child is larger, (10 - 13) / 2
    // truncates to -1, so the child hangs over the edge. The margin arguments run top, right,
    // bottom, left: with 0 0 5 40 in 100 × 30 the child starts at x 40 and gets 60 × 25. A frame
    // takes 4 on each side and does not clamp, so 6 - 8 leaves the child a size of -2.
    struct Case {
        const char* what;
        std::function<Widget*(ProbeWidget*)> make;
        glm::ivec2 childMin, size;
        glm::ivec2 expectedMin;
        Box expected;
    } cases[] = {
        {"centre", [](ProbeWidget* c) { return new Center(c); }, {4, 3}, {10, 10}, {4, 3}, {{3, 3}, {4, 3}}},
        {"centre smaller than its child",
         [](ProbeWidget* c) { return new Center(c); },
         {13, 10},
         {10, 10},
         {13, 10},
         {{-1, 0}, {13, 10}}},
        {"margin 0 0 5 40",
         [](ProbeWidget* c) { return new Margin<0, 0, 5, 40>(c); },
         {10, 10},
         {100, 30},
         {50, 15},
         {{40, 0}, {60, 25}}},
        {"margin 5 5 0 0",
         [](ProbeWidget* c) { return new Margin<5, 5, 0, 0>(c); },
         {10, 10},
         {30, 30},
         {15, 15},
         {{0, 5}, {25, 25}}},
        {"frame", [](ProbeWidget* c) { return new Frame(c); }, {20, 8}, {40, 20}, {28, 16}, {{4, 4}, {32, 12}}},
        {"frame without margin",
         [](ProbeWidget* c) { return (new Frame(c))->withMargin(0); },
         {20, 8},
         {40, 20},
         {20, 8},
         {{0, 0}, {40, 20}}},
        {"frame given less than its child needs",
         [](ProbeWidget* c) { return new Frame(c); },
         {20, 8},
         {6, 6},
         {28, 16},
         {{4, 4}, {-2, -2}}},
        {"compound widget",
         [](ProbeWidget* c) { return new CompoundWidget(c); },
         {20, 8},
         {40, 20},
         {20, 8},
         {{0, 0}, {40, 20}}},
    };
    for (const Case& c : cases) {
        // A fresh child for every case, because the container made from it deletes it at the end
        // of the pass.
        auto* child = new ProbeWidget("child", c.childMin);
        std::unique_ptr<Widget> container(c.make(child));
        // The minimum size is asked before any draw, so it must follow from the child alone and
        // not from a layout.
        EXPECT_EQ(container->getMinSize(), c.expectedMin) << c.what;
        EXPECT_EQ(placed(*container, child, c.size), c.expected) << c.what;
    }
}

// The order of the recorded rectangles matters: the background has to come before the child, or it
// would paint over it.
TEST_F(ContainersTest, FrameFillsItsBackgroundThenDrawsItsChild) {
    auto* child = new ProbeWidget("child", {5, 5});
    Frame plain(child);
    drawRoot(plain, {20, 10});
    auto solids = recorder.solids();
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_EQ(solids[0].position, glm::ivec2(0, 0));
    EXPECT_EQ(solids[0].size, glm::ivec2(20, 10));
    EXPECT_EQ(solids[0].color, Color::frameBackground);
    // The child's drawing is clipped to the inside of the margin: 20 - 2 × 4 = 12 wide and 10 - 2
    // × 4 = 2 high, although the child asks for 5 × 5.
    EXPECT_EQ(solids[1].clip, glm::ivec4(4, 4, 12, 2));

    Frame coloured(glm::vec4(1, 0, 0, 1), new ProbeWidget("child", {5, 5}));
    drawRoot(coloured, {20, 10});
    // Each draw starts a new recording, so index 0 is this frame's background and not the one of
    // the plain frame above.
    EXPECT_EQ(recorder.solids()[0].color, glm::vec4(1, 0, 0, 1));
}

TEST_F(ContainersTest, PanelsAndSeparators) {
    // The size given to a panel is only its minimum; it fills whatever it is laid out at.
    Panel panel({6, 3}, glm::vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(panel.getMinSize(), glm::ivec2(6, 3));
    drawRoot(panel, {30, 9});
    ASSERT_EQ(recorder.rects.size(), 1u);
    EXPECT_EQ(recorder.rects[0].material, &Material::white);
    EXPECT_EQ(recorder.rects[0].size, glm::ivec2(30, 9)); // stretched over its current size
    EXPECT_EQ(recorder.rects[0].color, glm::vec4(0, 1, 0, 0.5f));

    // In a row of height 30: a 1 × 30 line at x 2 of its own frame.
    VerticalSeparator vertical;
    EXPECT_EQ(vertical.getMinSize(), glm::ivec2(5, 1));
    // The panel only pushes the separator to x 7. It is fully transparent, and picking the
    // rectangles by the faded colour leaves it out.
    Row row(new Panel({7, 1}, glm::vec4(0)), new VerticalSeparator());
    drawRoot(row, {40, 30});
    std::vector<testutil::GuiRecorder::Rect> lines;
    for (const auto& r : recorder.rects)
        if (r.color == Color::faded) lines.push_back(r);
    ASSERT_EQ(lines.size(), 1u);
    // The separator starts where the 7 wide panel ends, and its line sits in the middle of its 5
    // pixels, with 2 on either side.
    EXPECT_EQ(lines[0].position, glm::ivec2(7 + 2, 0));
    EXPECT_EQ(lines[0].size, glm::ivec2(1, 30));

    HorizontalSeparator horizontal;
    EXPECT_EQ(horizontal.getMinSize(), glm::ivec2(1, 5));
    drawRoot(horizontal, {25, 5});
    lines.clear();
    for (const auto& r : recorder.rects)
        if (r.color == Color::faded) lines.push_back(r);
    ASSERT_EQ(lines.size(), 1u);
    // The same centring turned around: 2 pixels above and 2 below the line in a height of 5.
    EXPECT_EQ(lines[0].position, glm::ivec2(0, 2));
    EXPECT_EQ(lines[0].size, glm::ivec2(25, 1));
}

// The callable captures the target variable by reference, so assigning it switches what the portal
// shows without telling the portal. Size, drawing, input, tab order and the tree walk must each
// ask the callable again instead of keeping an earlier answer.
TEST_F(ContainersTest, PortalShowsWhatItsCallableReturns) {
    ProbeWidget first("first", {8, 4}), second("second", {3, 9});
    Widget* target = nullptr;
    Portal portal([&] { return target; });

    // No target: no size, nothing drawn, but a press inside focuses the portal.
    EXPECT_EQ(portal.getMinSize(), glm::ivec2(0, 0));
    drawRoot(portal, {20, 20});
    EXPECT_TRUE(recorder.rects.empty());
    portal.onMouseMoved({5, 5});
    portal.onMouseDown(1);
    EXPECT_EQ(Widget::focused, &portal);
    // The press is finished before the target changes, so the next press starts from a released
    // button.
    portal.onMouseUp(1);

    target = &first;
    EXPECT_EQ(portal.getMinSize(), glm::ivec2(8, 4));
    // A position away from the origin tells apart the two frames: the target's absPos must follow
    // the portal's, while mouse positions stay relative to it.
    portal.absPos = {30, 40};
    drawRoot(portal, {20, 20});
    EXPECT_EQ(first.getCurrentSize(), glm::ivec2(20, 20));
    EXPECT_EQ(first.absPos, glm::ivec2(30, 40));
    portal.onMouseMoved({2, 3});
    EXPECT_EQ(first.getMousePos(), glm::ivec2(2, 3)); // in the portal's own frame
    portal.onMouseDown(1);
    EXPECT_EQ(Widget::focused, &first); // the target, told after the portal
    portal.onMouseUp(1);

    target = &second;
    EXPECT_EQ(portal.getMinSize(), glm::ivec2(3, 9));
    // Earlier draws and presses have logged too; only the scroll may remain for the exact
    // comparison.
    ProbeWidget::log.clear();
    portal.onScroll(2);
    EXPECT_EQ(ProbeWidget::log, std::vector<std::string>{"second scroll 2"});
    // The tab order is expected to list the target, so the probe is made focusable first.
    second.focusable = true;
    std::vector<Widget*> order;
    portal.getInternalTabOrder(order);
    EXPECT_EQ(order, std::vector<Widget*>{&second});
    // A walk of the tree reaches the target shown now, and nothing without one.
    std::vector<Widget*> visited;
    portal.forEachChild([&](Widget& child) { visited.push_back(&child); });
    EXPECT_EQ(visited, std::vector<Widget*>{&second});
    // The null target is checked again after real ones, so a portal that remembered its last
    // target would fail here.
    target = nullptr;
    visited.clear();
    portal.forEachChild([&](Widget& child) { visited.push_back(&child); });
    EXPECT_TRUE(visited.empty());
    // A target is set again so that the destructor runs with one in place. The probes are declared
    // before the portal and therefore outlive it.
    target = &second;
    // Destroying the portal leaves its targets alone (they are on the stack here).
}

TEST_F(ContainersTest, PageOwnsItsContent) {
    {
        // The inner scope ends the page's life before the log is read. One entry exactly means the
        // content was deleted once, neither leaked nor deleted twice.
        Page page(Material::exitIcon, "Settings", new ProbeWidget("content"));
        EXPECT_EQ(page.title, "Settings");
        EXPECT_EQ(page.icon, &Material::exitIcon);
    }
    EXPECT_EQ(ProbeWidget::log, std::vector<std::string>{"content deleted"});
}

} // namespace
