// Widgets rebuilt when a watched value changes: when the build function runs,
// what is forwarded, and the request to refresh the mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/Builder.h"
#include "gui/Row.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

using testutil::ProbeWidget;

namespace {

class BuilderTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
    int deleted(const std::string& name) const {
        return static_cast<int>(std::count(ProbeWidget::log.begin(), ProbeWidget::log.end(), name + " deleted"));
    }
};

TEST_F(BuilderTest, RebuildsOnlyWhenTheWatchedValueChanges) {
    int watched = 1;
    std::vector<int> builtFrom;
    auto* builder = new Builder<int>(watched, [&](int value) {
        builtFrom.push_back(value);
        return new ProbeWidget("v" + std::to_string(value), {value, value});
    });
    Row row(builder);
    EXPECT_TRUE(builtFrom.empty()); // never touched: never built

    row.onResize({50, 50});
    EXPECT_EQ(builtFrom, std::vector<int>{1});
    EXPECT_TRUE(Widget::isRequestingMousePosUpdate);
    Widget::isRequestingMousePosUpdate = false;

    drawRoot(row, {50, 50});
    EXPECT_EQ(builtFrom, std::vector<int>{1});
    EXPECT_FALSE(Widget::isRequestingMousePosUpdate);

    // A change and back before the next touch: no rebuild.
    watched = 2;
    watched = 1;
    row.onResize({50, 50});
    EXPECT_EQ(builtFrom, std::vector<int>{1});

    // A change: the old child goes at once, the new one fills the Builder.
    watched = 7;
    EXPECT_EQ(row.getMinSize(), glm::ivec2(7, 7));
    EXPECT_EQ(builtFrom, (std::vector<int>{1, 7}));
    EXPECT_EQ(deleted("v1"), 1);
    EXPECT_TRUE(Widget::isRequestingMousePosUpdate);
    row.onResize({50, 50});
    EXPECT_EQ(builder->getCurrentSize(), glm::ivec2(7, 50));
}

TEST_F(BuilderTest, ForwardsToItsChildInItsOwnFrame) {
    ProbeWidget* child = nullptr;
    Builder<int> builder([] { return 0; }, [&](int) { return child = new ProbeWidget("child", {5, 5}, true); });
    builder.onResize({20, 10});
    EXPECT_EQ(child->getCurrentSize(), glm::ivec2(20, 10));
    builder.absPos = {3, 4};
    drawRoot(builder, {20, 10});
    EXPECT_EQ(child->absPos, glm::ivec2(3, 4));

    ProbeWidget::log.clear();
    builder.onMouseMoved({2, 2});
    builder.onMouseDown(1);
    builder.onMouseUp(1);
    builder.onKeyDown(65);
    builder.onKeyUp(65);
    builder.onScroll(-1);
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"child move 2,2", "child down 1", "child up 1",
                                                          "child keydown 65", "child keyup 65", "child scroll -1"}));
    // The child took the focus and the drag, not the Builder.
    EXPECT_EQ(Widget::focused, child);
    std::vector<Widget*> order;
    builder.getInternalTabOrder(order);
    EXPECT_EQ(order, std::vector<Widget*>{child});
    // Typed text does not pass through a Builder.
    EXPECT_FALSE(builder.isTextInput());
    builder.onTextInput("x");
    EXPECT_EQ(ProbeWidget::log.back(), "child scroll -1");
}

TEST_F(BuilderTest, AValueThatIsNotANumberRebuildsAtEveryTouch) {
    double value = 1.5;
    int builds = 0;
    Builder<double> builder([&] { return value; },
                            [&](double) {
                                ++builds;
                                return new ProbeWidget("d");
                            });
    builder.getMinSize();
    builder.getMinSize();
    EXPECT_EQ(builds, 1);
    value = std::nan("");
    builder.getMinSize();
    builder.getMinSize();
    EXPECT_EQ(builds, 3);
}

TEST_F(BuilderTest, EqualityOfTheWatchedTypeDecides) {
    // Rows compared by their first field only, like a world list entry.
    struct Entry {
        std::string name;
        std::string error;
        bool operator==(const Entry& other) const { return name == other.name; }
    };
    Entry entry{"alpha", ""};
    int builds = 0;
    Builder<Entry> builder(entry, [&](Entry) {
        ++builds;
        return new ProbeWidget("e");
    });
    builder.getMinSize();
    entry.error = "broken";
    builder.getMinSize();
    EXPECT_EQ(builds, 1);
    entry.name = "beta";
    builder.getMinSize();
    EXPECT_EQ(builds, 2);
}

TEST_F(BuilderTest, AChildHandlerChangingTheValueFinishesOnTheOldChild) {
    // A button-like child that changes the watched value on release; the new
    // child appears at the next touch, after the handler returned.
    int page = 0;
    struct Switcher : ProbeWidget {
        int& page;
        Switcher(int& page, int n) : ProbeWidget("page" + std::to_string(n)), page(page) {}
        void onMouseUp(uint8_t button) override {
            ++page;
            ProbeWidget::onMouseUp(button); // still alive here
        }
    };
    Builder<int> builder(page, [&](int n) { return new Switcher(page, n); });
    builder.onResize({10, 10});
    builder.onMouseUp(1);
    EXPECT_EQ(deleted("page0"), 0);
    builder.onResize({10, 10});
    EXPECT_EQ(deleted("page0"), 1);
}

} // namespace
