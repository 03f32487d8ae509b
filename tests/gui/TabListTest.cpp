// Tab lists: size, the tab strip's clicks, gaps and tool tips, the page shown
// for a stored choice beyond the pages, and events reaching only the shown
// page's content.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/RuntimeStateCache.h"
#include "gui/TabList.h"
#include "gui/ToolTip.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

using testutil::ProbeWidget;

class TabListTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
        Material::exitIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    static Page* page(const std::string& name, glm::ivec2 size = {10, 10}) {
        return new Page(Material::exitIcon, name, new ProbeWidget(name, size));
    }
    static void pressAt(TabList& tabs, glm::ivec2 at, uint8_t button = 1) {
        tabs.onMouseMoved(at);
        tabs.onMouseDown(button);
        tabs.onMouseUp(button);
    }
};

TEST_F(TabListTest, SizeMeasuresEveryPage) {
    TabList five(page("a"), page("b"), page("c"), page("d"), page("e"));
    EXPECT_EQ(five.getMinSize(), glm::ivec2(90, 30));
    TabList wide(page("narrow", {10, 5}), page("wide", {120, 40}), nullptr);
    EXPECT_EQ(wide.getMinSize(), glm::ivec2(124, 60));
}

TEST_F(TabListTest, ContentSitsInsideTheOutline) {
    TabList tabs(page("a"), page("b"));
    drawRoot(tabs, {100, 60});
    // The probe fills its own rectangle: 96 × 41 at (2, 17).
    bool found = false;
    for (const auto& rect : recorder.solids())
        found = found || (rect.position == glm::ivec2(2, 17) && rect.size == glm::ivec2(96, 41));
    EXPECT_TRUE(found);
}

// Presses in the strip by x; the page chosen after it (from page 0).
TEST_F(TabListTest, StripClicks) {
    struct Case {
        int x;
        int chosen;
    } cases[] = {{0, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 1}, {33, 1}, {34, 0}, {36, 2}, {54, 0}, {90, 0}};
    for (const Case& c : cases) {
        TabList tabs(page("a"), page("b"), page("c"));
        drawRoot(tabs, {100, 60});
        pressAt(tabs, {c.x, 5});
        EXPECT_EQ(tabs.getCurrentPage()->title, std::string(1, static_cast<char>('a' + c.chosen))) << c.x;
    }
}

TEST_F(TabListTest, PageFlipSoundOnlyForAnotherTab) {
    TabList tabs(page("a"), page("b"));
    drawRoot(tabs, {100, 60});
    silence();
    pressAt(tabs, {5, 5});
    EXPECT_EQ(playing(Sound::pageFlip), 0);
    pressAt(tabs, {20, 5});
    EXPECT_EQ(tabs.getCurrentPage()->title, "b");
    EXPECT_EQ(playing(Sound::pageFlip), 1);
}

TEST_F(TabListTest, ToolTipOfATabFromItsSecondColumn) {
    for (int x : {0, 1, 15, 16}) {
        TabList tabs(page("first"), page("second"));
        tabs.onMouseMoved({x, 4});
        drawRoot(tabs, {100, 60});
        // The painter keeps the frame's tool tip: draw it to see it.
        recorder.clear();
        painter.drawToolTip(0, 0);
        const bool shown = recorder.findText(Font::generic, "first").has_value();
        EXPECT_EQ(shown, x >= 1 && x <= 15) << x;
    }
}

TEST_F(TabListTest, StoredChoiceBeyondThePagesShowsTheLast) {
    RuntimeStateCache::get<TabList::State>("/test/tabs")->current = 4;
    TabList tabs("/test/tabs", page("a"), nullptr, page("b"), page("c"));
    EXPECT_EQ(tabs.getCurrentPage()->title, "c");
    drawRoot(tabs, {100, 60});
    EXPECT_EQ(RuntimeStateCache::get<TabList::State>("/test/tabs")->current, 4);
    // The third tab is drawn open: its inner fill 14 × 15.
    bool open = false;
    for (const auto& rect : recorder.solids())
        open = open || (rect.position == glm::ivec2(37, 1) && rect.size == glm::ivec2(14, 15));
    EXPECT_TRUE(open);
    pressAt(tabs, {2, 5});
    EXPECT_EQ(RuntimeStateCache::get<TabList::State>("/test/tabs")->current, 0);
    // Without a key nothing is kept: a new list opens on its first page.
    TabList fresh(page("x"), page("y"));
    EXPECT_EQ(fresh.getCurrentPage()->title, "x");
}

TEST_F(TabListTest, OnlyTheShownContentHearsEvents) {
    TabList tabs(page("a"), page("b"));
    drawRoot(tabs, {100, 60});
    ProbeWidget::log.clear();
    tabs.onMouseMoved({10, 30});
    tabs.onMouseDown(1);
    tabs.onMouseUp(1);
    EXPECT_EQ(ProbeWidget::log, (std::vector<std::string>{"a move 8,13", "a down 1", "a up 1"}));
}

// A single page is shown and hears the events; a list whose pages were all
// null draws its outline and takes every event without a page to pass it to.
TEST_F(TabListTest, OnePageOrNone) {
    const struct {
        Page* only;
        std::vector<std::string> heard;
    } cases[] = {
        {page("a"), {"a move 8,13", "a down 1", "a up 1", "a scroll 1"}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        RuntimeStateCache::get<TabList::State>("/test/one-or-none")->current = 3;
        TabList tabs("/test/one-or-none", c.only, nullptr);
        EXPECT_EQ(tabs.getCurrentPage(), c.only);
        EXPECT_EQ(tabs.getMinSize().y, c.only ? 30 : 20);
        drawRoot(tabs, {100, 60});
        ProbeWidget::log.clear();
        tabs.onMouseMoved({10, 30});
        tabs.onMouseDown(1);
        tabs.onMouseUp(1);
        tabs.onScroll(1);
        EXPECT_EQ(ProbeWidget::log, c.heard) << (c.only ? "one page" : "no page");
        // A press on the first tab's place, and the keyboard's walk.
        pressAt(tabs, {2, 5});
        EXPECT_EQ(tabs.getCurrentPage(), c.only);
        std::vector<Widget*> order;
        tabs.getInternalTabOrder(order);
    }
}

} // namespace
