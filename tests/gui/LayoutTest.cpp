// Rows and columns: proportional geometry, minimum sizes, the mixes of
// constructor arguments, and how events and drawing pass to the children.
#include <gtest/gtest.h>

#include <list>

#include "gui/Column.h"
#include "gui/Row.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

class LayoutTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
};

struct Child {
    int min;        // minimum extent along the axis
    int proportion; // 0: fixed
};

// Builds the line with every child's cross extent 7 and returns the
// children's (offset, extent) along the axis after a layout of the given length.
// A row or column whose children the test can see.
template <typename L>
struct Open : L {
    template <typename... Args>
    explicit Open(Args... args) : L(std::move(args)...) {}
    using Layout::addChildren;
    using Layout::children;
};

template <typename L>
std::vector<std::pair<int, int>> lineLayout(const std::vector<Child>& spec, int length, int axis,
                                            glm::ivec2* crossSizes = nullptr, bool keepingMinimums = false) {
    Open<L> line;
    if (keepingMinimums) line.keepingMinimums();
    std::vector<ProbeWidget*> probes;
    auto& access = line;
    for (const Child& c : spec) {
        glm::ivec2 min(7, 7);
        min[axis] = c.min;
        auto* probe = new ProbeWidget("p", min);
        probes.push_back(probe);
        access.addChildren(probe);
        access.children.back().proportion = c.proportion;
    }
    glm::ivec2 size(30, 30);
    size[axis] = length;
    line.onResize(size);
    std::vector<std::pair<int, int>> result;
    for (size_t i = 0; i < probes.size(); ++i) {
        result.push_back({access.children[i].offset[axis], probes[i]->getCurrentSize()[axis]});
        if (crossSizes) *crossSizes = probes[i]->getCurrentSize();
    }
    return result;
}

TEST_F(LayoutTest, RowAndColumnGeometry) {
    using Placed = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::vector<Child> children;
        int length;
        Placed expected;
    } cases[] = {
        {"fixed, p1, fixed, p2", {{10, 0}, {5, 1}, {20, 0}, {5, 2}}, 100, {{0, 10}, {10, 24}, {34, 20}, {54, 46}}},
        {"free 8 over 3 and 2", {{0, 3}, {0, 2}}, 8, {{0, 6}, {6, 2}}},
        {"three equal shares of 10", {{0, 1}, {0, 1}, {0, 1}}, 10, {{0, 4}, {4, 3}, {7, 3}}},
        {"only fixed: the rest stays empty", {{10, 0}, {15, 0}}, 100, {{0, 10}, {10, 15}}},
        {"narrower than the fixed children",
         {{10, 0}, {0, 1}, {15, 0}, {0, 1}},
         20,
         {{0, 10}, {10, -3}, {7, 15}, {22, -2}}},
        {"no children", {}, 50, {}},
        {"a proportional child keeps its share, not its minimum", {{40, 1}, {0, 1}}, 20, {{0, 10}, {10, 10}}},
    };
    for (const Case& c : cases) {
        glm::ivec2 cross;
        EXPECT_EQ(lineLayout<Row>(c.children, c.length, 0, &cross), c.expected) << "row: " << c.what;
        if (!c.children.empty()) {
            EXPECT_EQ(cross.y, 30) << c.what; // the full height, whatever the minimum
        }
        EXPECT_EQ(lineLayout<Column>(c.children, c.length, 1, &cross), c.expected) << "column: " << c.what;
        if (!c.children.empty()) {
            EXPECT_EQ(cross.x, 30) << c.what;
        }
    }
}

// Kept minimums: a proportional child whose share falls short keeps its
// minimum and the others share what is left, one after another as the
// shares shrink; with room enough the shares are those of a plain line.
TEST_F(LayoutTest, AProportionalChildCanKeepItsMinimum) {
    using Placed = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::vector<Child> children;
        int length;
        Placed expected;
    } cases[] = {
        {"room for every share", {{10, 1}, {0, 3}}, 100, {{0, 25}, {25, 75}}},
        {"a share short of the minimum", {{40, 1}, {0, 1}}, 60, {{0, 40}, {40, 20}}},
        {"a list beside its page, split 1 : 3", {{124, 1}, {2, 0}, {0, 3}}, 400, {{0, 124}, {124, 2}, {126, 274}}},
        {"two buttons sharing a row", {{68, 1}, {55, 1}}, 123, {{0, 68}, {68, 55}}},
        {"one kept minimum shortens the next share", {{30, 1}, {28, 1}, {0, 1}}, 84, {{0, 30}, {30, 28}, {58, 26}}},
        {"less room than the minimums: each keeps its own", {{40, 1}, {0, 1}}, 20, {{0, 40}, {40, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineLayout<Row>(c.children, c.length, 0, nullptr, true), c.expected) << "row: " << c.what;
        EXPECT_EQ(lineLayout<Column>(c.children, c.length, 1, nullptr, true), c.expected) << "column: " << c.what;
    }
    // The minimum size stays the sum of the children's.
    Row row(new ProbeWidget("a", {40, 4}), Layout::WithProportion<1>(), new ProbeWidget("b", {5, 9}));
    row.keepingMinimums();
    EXPECT_EQ(row.getMinSize(), glm::ivec2(45, 9));
}

TEST_F(LayoutTest, MinimumSizes) {
    Row row(new ProbeWidget("a", {10, 4}), Layout::WithProportion<1>(), new ProbeWidget("b", {5, 9}));
    EXPECT_EQ(row.getMinSize(), glm::ivec2(15, 9));
    Column column(new ProbeWidget("a", {10, 4}), Layout::WithProportion<1>(), new ProbeWidget("b", {5, 9}));
    EXPECT_EQ(column.getMinSize(), glm::ivec2(10, 13));
    EXPECT_EQ(Row().getMinSize(), glm::ivec2(0, 0));
    EXPECT_EQ(Column().getMinSize(), glm::ivec2(0, 0));
}

TEST_F(LayoutTest, ConstructorArgumentsAndProportionMarkers) {
    auto widths = [](Open<Row>& row, int width) {
        row.onResize({width, 10});
        std::vector<int> result;
        for (const Layout::ChildNode& c : row.children) result.push_back(c.widget->getCurrentSize().x);
        return result;
    };
    // A marker applies to the next argument only.
    Open<Row> marked(Layout::WithProportion<5>(), new ProbeWidget("a", {0, 1}), new ProbeWidget("b", {10, 1}),
                     Layout::WithProportion<1>(), new ProbeWidget("c", {0, 1}));
    EXPECT_EQ(widths(marked, 70), (std::vector<int>{50, 10, 10}));
    // A vector after a marker: every element gets it; the list after it gets none; order is kept.
    std::vector<ProbeWidget*> many{new ProbeWidget("v1", {0, 1}), new ProbeWidget("v2", {0, 1})};
    std::list<Widget*> listed{new ProbeWidget("l1", {4, 1}), new ProbeWidget("l2", {4, 1})};
    Open<Row> mixed(new ProbeWidget("first", {3, 1}), Layout::WithProportion<1>(), many, listed,
                    Layout::WithProportion<3>(), new ProbeWidget("last", {0, 1}));
    EXPECT_EQ(widths(mixed, 53), (std::vector<int>{3, 9, 9, 4, 4, 24})); // the list after the vector is fixed
    ProbeWidget::log.clear();
}

// Two probes side by side at x 0 and 10 in a row 30 wide.
struct Pair {
    ProbeWidget* a = new ProbeWidget("a", {10, 10}, true);
    ProbeWidget* b = new ProbeWidget("b", {10, 10}, true);
    Row row{a, b};
    Pair() { row.onResize({30, 10}); }
};

TEST_F(LayoutTest, MouseMotionReachesEveryChild) {
    Pair p;
    p.row.onMouseMoved({12, 3});
    EXPECT_EQ(p.a->getMousePos(), glm::ivec2(12, 3));
    EXPECT_EQ(p.b->getMousePos(), glm::ivec2(2, 3));
    p.row.onMouseMoved({-1, -1}); // the host's "no mouse"
    EXPECT_EQ(p.b->getMousePos(), glm::ivec2(-11, -1));
    EXPECT_FALSE(p.a->isMouseInside());
}

TEST_F(LayoutTest, PressesReachEveryChildAndEmptySpaceFocusesTheLayout) {
    Pair p;
    p.row.onMouseMoved({12, 3});
    p.row.onMouseDown(1);
    EXPECT_EQ(ProbeWidget::log.back(), "b down 1");
    EXPECT_NE(std::find(ProbeWidget::log.begin(), ProbeWidget::log.end(), "a down 1"), ProbeWidget::log.end());
    EXPECT_EQ(Widget::focused, p.b);
    EXPECT_EQ(Widget::dragged, p.b);
    p.row.onMouseUp(1);
    EXPECT_EQ(Widget::dragged, nullptr);

    // Beyond the children: the row itself takes the focus (away from b).
    p.row.onMouseMoved({25, 3});
    p.row.onMouseDown(1);
    EXPECT_EQ(Widget::focused, &p.row);
    EXPECT_EQ(Widget::dragged, &p.row);
    p.row.onMouseUp(1);
    EXPECT_EQ(Widget::dragged, nullptr);
}

TEST_F(LayoutTest, WheelAndTabOrderVisitEveryChildInOrder) {
    Pair p;
    ProbeWidget::log.clear();
    p.row.onMouseMoved({2, 2});
    ProbeWidget::log.clear();
    p.row.onScroll(1);
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"a scroll 1", "b scroll 1"}));
    std::vector<Widget*> order;
    p.row.getInternalTabOrder(order);
    EXPECT_EQ(order, (std::vector<Widget*>{p.a, p.b}));
}

TEST_F(LayoutTest, ChildrenDrawInTheirOwnClippedViewports) {
    auto* a = new ProbeWidget("a", {5, 5});
    auto* wide = new ProbeWidget("wide", {40, 10});
    auto* c = new ProbeWidget("c", {10, 10});
    Row row(a, new Column(wide, c));
    row.onResize({30, 20});
    beginFrame(100, 100);
    // As a parent would: the row's own rectangle.
    painter.pushViewport();
    painter.clipViewport({0, 0}, {30, 20});
    row.draw(painter);
    // The column keeps its minimum width 40 at x 5 and is cut at the row's edge.
    auto solids = recorder.solids();
    ASSERT_EQ(solids.size(), 3u);
    EXPECT_EQ(solids[0].position, glm::ivec2(0, 0));
    EXPECT_EQ(solids[0].size, glm::ivec2(5, 20)); // the full height
    EXPECT_EQ(solids[1].position, glm::ivec2(5, 0));
    EXPECT_EQ(solids[1].size, glm::ivec2(40, 10));
    EXPECT_EQ(solids[1].clip, glm::ivec4(5, 0, 25, 10));
    EXPECT_EQ(solids[2].position, glm::ivec2(5, 10));
    EXPECT_EQ(solids[2].clip, glm::ivec4(5, 10, 25, 10));
    EXPECT_EQ(a->absPos, glm::ivec2(0, 0));
    EXPECT_EQ(wide->absPos, glm::ivec2(5, 0));
    EXPECT_EQ(c->absPos, glm::ivec2(5, 10));
    // Every push was popped: the last viewport applied is the row's.
    EXPECT_EQ(recorder.viewports.back().width, 30 * 4);
}

} // namespace
