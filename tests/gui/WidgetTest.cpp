// The widget base: mouse inside, focus and drag by press, popup layers
// (opening, replacing, closing, hosts going away) and deferred deletion.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/PopupPresentation.h"
#include "gui/Widget.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"
#include "support/TestUtil.h"

using testutil::ProbeWidget;

namespace {

class WidgetTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }
    static PopupPresentation here() { return PopupPresentation::relToHost({0, 0}); }
    static int count(const std::string& line) {
        return static_cast<int>(std::count(ProbeWidget::log.begin(), ProbeWidget::log.end(), line));
    }
};

TEST_F(WidgetTest, MouseInside) {
    ProbeWidget w("w");
    EXPECT_FALSE(w.isMouseInside()); // no position known yet
    w.onResize({10, 5});
    EXPECT_FALSE(w.isMouseInside());
    struct Case {
        glm::ivec2 pos;
        bool inside;
    } cases[] = {{{0, 0}, true},  {{9, 4}, true},   {{10, 4}, false},
                 {{9, 5}, false}, {{-1, 2}, false}, {{-1, -1}, false}};
    for (const Case& c : cases) {
        w.onMouseMoved(c.pos);
        EXPECT_EQ(w.isMouseInside(), c.inside) << c.pos.x << "," << c.pos.y;
    }
    ProbeWidget empty("empty");
    empty.onResize({0, 5});
    empty.onMouseMoved({0, 0});
    EXPECT_FALSE(empty.isMouseInside());
}

TEST_F(WidgetTest, PressTakesFocusAndOnlyTheLeftButtonDrags) {
    ProbeWidget w("w");
    w.onResize({10, 10});
    w.onMouseMoved({20, 20});
    w.onMouseDown(1); // outside: nothing
    EXPECT_EQ(Widget::focused, nullptr);
    w.onMouseMoved({5, 5});
    w.onMouseDown(3);
    EXPECT_EQ(Widget::focused, &w);
    EXPECT_EQ(Widget::dragged, nullptr);
    w.onMouseDown(1);
    EXPECT_EQ(Widget::dragged, &w);
    ProbeWidget other("other");
    other.onMouseUp(1); // not the dragged widget: the drag stays
    EXPECT_EQ(Widget::dragged, &w);
    w.onMouseUp(1);
    EXPECT_EQ(Widget::dragged, nullptr);
}

TEST_F(WidgetTest, DeletingAWidgetClearsTheStaticsThatNameIt) {
    auto* w = new ProbeWidget("w");
    w->onResize({10, 10});
    w->onMouseMoved({1, 1});
    w->onMouseDown(1);
    w->open(here(), new ProbeWidget("content"));
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    delete w;
    EXPECT_EQ(Widget::focused, nullptr);
    EXPECT_EQ(Widget::dragged, nullptr);
    // The popup leaves the screen at once, its host is not told, and it is
    // deleted at the next clean-up.
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(count("w popup closed"), 0);
    EXPECT_EQ(count("content deleted"), 0);
    Widget::doPostUpdateCleanup();
    EXPECT_EQ(count("content deleted"), 1);
}

TEST_F(WidgetTest, OpeningASecondPopupFromTheSameHostReplacesTheFirstInPlace) {
    ProbeWidget a("a"), b("b");
    a.open(here(), new ProbeWidget("first"));
    b.open(here(), new ProbeWidget("newer"));
    a.open(here(), new ProbeWidget("second"));
    EXPECT_EQ(count("a popup closed"), 1);
    ASSERT_EQ(Widget::popupLayers.size(), 2u);
    // The replacement stays below the popup opened after the first.
    EXPECT_EQ(Widget::popupLayers.front().host, &b);
    EXPECT_EQ(Widget::popupLayers.back().host, &a);
    EXPECT_TRUE(a.hosting());
    EXPECT_EQ(count("first deleted"), 0);
    Widget::doPostUpdateCleanup();
    EXPECT_EQ(count("first deleted"), 1);
    EXPECT_EQ(count("second deleted"), 0);
}

TEST_F(WidgetTest, ClosingPopups) {
    ProbeWidget a("a"), b("b"), c("c");
    a.open(here(), new ProbeWidget("pa"));
    b.open(here(), new ProbeWidget("pb"));
    c.open(here(), new ProbeWidget("pc"));

    b.closePopup(); // the middle one
    EXPECT_EQ(Widget::popupLayers.size(), 2u);
    EXPECT_FALSE(b.hosting());
    b.closePopup(); // nothing hosted: nothing happens
    EXPECT_EQ(count("b popup closed"), 1);

    Widget::closeTopPopup();
    EXPECT_EQ(Widget::popupLayers.size(), 1u);
    EXPECT_EQ(Widget::popupLayers.front().host, &a);

    c.open(here(), new ProbeWidget("pc2"));
    ProbeWidget::log.clear();
    Widget::closeAllPopups();
    // Newest first, each host once.
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"c popup closed", "a popup closed"}));
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(Widget::getTopPopup(), nullptr);
    // Nothing was deleted yet: closing happens inside handlers.
    Widget::doPostUpdateCleanup();
    for (const char* popup : {"pa", "pb", "pc", "pc2"}) EXPECT_EQ(count(std::string(popup) + " deleted"), 1) << popup;
}

TEST_F(WidgetTest, HostReopeningFromItsCloseHandler) {
    // A host that opens a new popup when told of the close keeps exactly one
    // layer, and every container is deleted once (the sanitizer sees twice).
    ProbeWidget a("a");
    int reopened = 0;
    a.onClosed = [&] {
        if (reopened++ < 3) a.open(here(), new ProbeWidget("again" + std::to_string(reopened)));
    };
    a.open(here(), new ProbeWidget("first"));
    a.closePopup();
    EXPECT_EQ(Widget::popupLayers.size(), 1u);
    a.open(here(), new ProbeWidget("replacement"));
    Widget::closeTopPopup();
    Widget::closeAllPopups();
    Widget::doPostUpdateCleanup();
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(count("first deleted"), 1);
    EXPECT_EQ(count("replacement deleted"), 1);
}

TEST_F(WidgetTest, DeletingAPopupWhoseContentHostsAnotherDeletesBothOnce) {
    ProbeWidget host("host");
    auto* inner = new ProbeWidget("inner");
    host.open(here(), inner);
    inner->open(here(), new ProbeWidget("nested"));
    ASSERT_EQ(Widget::popupLayers.size(), 2u);
    host.closePopup();
    // The nested popup is still shown until its host goes.
    EXPECT_EQ(Widget::popupLayers.size(), 1u);
    Widget::doPostUpdateCleanup();
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(count("inner deleted"), 1);
    EXPECT_EQ(count("nested deleted"), 1);
    EXPECT_EQ(count("inner popup closed"), 0);
    EXPECT_TRUE(Widget::cleanupQueue.empty());
}

TEST_F(WidgetTest, ClosingTheTopPopupWithoutAnyIsFatal) {
    std::string log = testutil::crashLogOf([] { Widget::closeTopPopup(); });
    EXPECT_NE(log.find("closeTopPopup called when there is no popup"), std::string::npos) << log;
}

TEST_F(WidgetTest, SetCursor) {
    Widget::setCursor(Material::textCursor, {2, 4});
    EXPECT_EQ(Widget::currentCursor, &Material::textCursor);
    EXPECT_EQ(Widget::currentHotPoint, glm::ivec2(2, 4));
}

} // namespace
