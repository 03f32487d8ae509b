// List boxes: their size and rows, selection, activation by a second click
// within a second, the context menu, tool tips, and which rows are built
// again when the entries change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "gui/widgets/ListBox.h"
#include "support/client/GuiTest.h"
#include "support/client/ProbeWidget.h"

namespace {

using testutil::ProbeWidget;

// An entry whose identity is its name: the note may change without the
// entry counting as another (as the world list's entries do).
struct NamedEntry {
    std::string name;
    std::string note;
    bool operator==(const NamedEntry& other) const { return name == other.name; }
};

class ListBoxTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ProbeWidget::log.clear();
    }

    // Rows of probes 10 high, so row i spans y = 12 i to 12 i + 11.
    ListBox<std::string>* makeList() {
        return new ListBox<std::string>(
            items, selected,
            [this](std::string entry) {
                ++built;
                return new ProbeWidget(entry, {10, 10});
            },
            [this](std::string entry) { activated.push_back(entry); },
            [this](std::string entry, ToolTip& tip) {
                ++tipCalls;
                tip.addLine(entry);
            });
    }
    void layout(Widget& list) { drawRoot(list, {150, 110}); }
    static glm::ivec2 rowPoint(int row) { return {5, 12 * row + 5}; }
    static void press(Widget& list, glm::ivec2 at, uint8_t button) {
        list.onMouseMoved(at);
        list.onMouseDown(button);
        list.onMouseUp(button);
    }

    std::vector<std::string> items{"a", "b", "c"};
    std::string selected;
    std::vector<std::string> activated;
    int built = 0;
    int tipCalls = 0;
};

TEST_F(ListBoxTest, SizeAndRowColours) {
    std::vector<std::string> none;
    std::string noSelection;
    ListBox<std::string> empty(
        none, noSelection, [](std::string) { return new ProbeWidget("x"); }, [](std::string) {},
        [](std::string, ToolTip&) {});
    EXPECT_EQ(empty.getMinSize(), glm::ivec2(124, 110));

    std::unique_ptr<ListBox<std::string>> list(makeList());
    items.push_back("wide");
    EXPECT_EQ(list->getMinSize(), glm::ivec2(124, 110));
    selected = "b";
    advanceClock(2000);
    layout(*list);
    // Rows are as wide as the list (no scroll bar: they fit): the background,
    // the hover overlay, the probe inside a 1-pixel border.
    std::vector<glm::vec4> backgrounds;
    for (const auto& rect : recorder.solids())
        if (rect.size == glm::ivec2(150, 12)) backgrounds.push_back(rect.color);
    ASSERT_EQ(backgrounds.size(), 8u); // background and hover overlay of four rows
    EXPECT_EQ(backgrounds[0], Color::tableRowEven);
    EXPECT_EQ(backgrounds[2], Color::selection);
    EXPECT_EQ(backgrounds[4], Color::tableRowEven);
    EXPECT_EQ(backgrounds[6], Color::tableRowOdd);
    EXPECT_EQ(backgrounds[1], glm::vec4(0, 0, 0, 0));
    std::vector<glm::ivec2> probes;
    for (const auto& rect : recorder.solids())
        if (rect.size == glm::ivec2(148, 10)) probes.push_back(rect.position);
    EXPECT_EQ(probes, (std::vector<glm::ivec2>{{1, 1}, {1, 13}, {1, 25}, {1, 37}}));
}

// Clicks as (row, button, milliseconds before it); what is selected and
// activated after the sequence, and how many times the select sound started.
TEST_F(ListBoxTest, SelectionAndActivation) {
    struct Click {
        int row;
        uint8_t button;
        uint64_t after;
    };
    struct Case {
        const char* what;
        std::string preselected;
        std::vector<Click> clicks;
        std::string selected;
        std::vector<std::string> activated;
        int sounds;
    } cases[] = {
        {"a first left click only selects", "", {{1, 1, 10}}, "b", {}, 1},
        {"a second within 999 ms activates", "", {{1, 1, 10}, {1, 1, 999}}, "b", {"b"}, 1},
        {"after 1000 ms it does not", "", {{1, 1, 10}, {1, 1, 1000}}, "b", {}, 1},
        {"the window restarts after a slow click", "", {{1, 1, 10}, {1, 1, 1000}, {1, 1, 500}}, "b", {"b"}, 1},
        {"three quick clicks: select, activate, activate", "", {{0, 1, 10}, {0, 1, 100}, {0, 1, 100}}, "a",
         {"a", "a"}, 1},
        {"a row the caller selected does not activate at once", "c", {{2, 1, 10}}, "c", {}, 0},
        {"a click on another row selects it, never activates", "", {{0, 1, 10}, {1, 1, 10}}, "b", {}, 2},
        {"a right click selects silently", "", {{2, 3, 10}}, "c", {}, 0},
        {"a right click then a left click: no earlier left click", "", {{2, 3, 10}, {2, 1, 10}}, "c", {}, 0},
        {"the middle button does nothing", "", {{1, 2, 10}}, "", {}, 0},
        {"a click below the rows does nothing", "", {{5, 1, 10}}, "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selected = c.preselected;
        activated.clear();
        silence();
        std::unique_ptr<ListBox<std::string>> list(makeList());
        layout(*list);
        for (const Click& click : c.clicks) {
            advanceClock(click.after);
            press(*list, rowPoint(click.row), click.button);
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(playing(Sound::select), c.sounds);
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

TEST_F(ListBoxTest, ContextMenuSetAfterConstructionOpensAtThePointer) {
    std::unique_ptr<ListBox<std::string>> list(makeList());
    layout(*list);
    // Without a menu a right click only selects.
    press(*list, rowPoint(1), 3);
    EXPECT_EQ(selected, "b");
    EXPECT_FALSE(Widget::anyPopupsOpen());

    std::vector<std::string> asked;
    list->withContextMenu([&asked](std::string entry) -> Widget* {
        asked.push_back(entry);
        return new ProbeWidget("menu " + entry);
    });
    press(*list, {7, 12 * 2 + 3}, 3);
    EXPECT_EQ(selected, "c");
    EXPECT_EQ(asked, std::vector<std::string>{"c"});
    ASSERT_TRUE(Widget::anyPopupsOpen());
    // Opened by the row, at the pointer within it: the row starts at y 24.
    EXPECT_EQ(Widget::popupLayers.front().host->absPos + glm::ivec2(7, 3), glm::ivec2(7, 27));
}

TEST_F(ListBoxTest, ToolTipAskedEveryFrameOnlyOverARow) {
    std::unique_ptr<ListBox<std::string>> list(makeList());
    layout(*list);
    list->onMouseMoved(rowPoint(1));
    drawRoot(*list, {150, 110});
    drawRoot(*list, {150, 110});
    EXPECT_EQ(tipCalls, 2);
    list->onMouseMoved({5, 100}); // below the rows
    drawRoot(*list, {150, 110});
    EXPECT_EQ(tipCalls, 2);
}

TEST_F(ListBoxTest, RowsBuiltAgainOnlyWhereTheEntriesChanged) {
    std::unique_ptr<ListBox<std::string>> list(makeList());
    layout(*list);
    EXPECT_EQ(built, 3);
    layout(*list);
    EXPECT_EQ(built, 3);
    items[1] = "B"; // one row changed
    layout(*list);
    EXPECT_EQ(built, 4);
    items.push_back("d"); // the count changed: every row
    layout(*list);
    EXPECT_EQ(built, 8);
    items.pop_back();
    layout(*list);
    EXPECT_EQ(built, 11);
}

TEST_F(ListBoxTest, AnEntryThatStaysEqualKeepsItsRowAndHighlight) {
    std::vector<NamedEntry> entries{{"one", "x"}, {"two", "y"}};
    NamedEntry chosen{"two", ""};
    int rows = 0;
    ListBox<NamedEntry> list(
        entries, chosen,
        [&rows](NamedEntry e) {
            ++rows;
            return new ProbeWidget(e.name);
        },
        [](NamedEntry) {}, [](NamedEntry, ToolTip&) {});
    advanceClock(2000);
    drawRoot(list, {150, 110});
    entries[1].note = "changed";
    advanceClock(2000);
    drawRoot(list, {150, 110});
    EXPECT_EQ(rows, 2);
    int highlighted = 0;
    for (const auto& rect : recorder.solids()) highlighted += rect.color == Color::selection;
    EXPECT_EQ(highlighted, 1);
}

} // namespace
