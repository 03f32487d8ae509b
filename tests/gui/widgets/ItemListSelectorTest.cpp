// The item list selector and the item filter dropdown: the selector's size
// by entry count, removal by click and the add cell's picker; the dropdown's
// picker and empty choice; and the explorer under them: alternating rows
// and a search text that survives a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/Widget.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/ItemListSelector.h"
#include "gui/widgets/Label.h"
#include "render/Font.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"

namespace item_list_selector_test {

// Covers three widgets that choose items: a grid that edits a list, a dropdown that sets one
// stack, and the searchable list of rows called Explorer. Clicks are given in pixels, and in the
// grid they are worked out from cells of 14 pixels. The widgets change the test's own variables or
// call back into its vectors, so the tests compare those after each click and use the recorder for
// what is only drawn.
class ItemListSelectorTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::playerItems();
        testutil::loadCounterFont();
    }
    // Different counts make otherwise equal stacks distinguishable, so a test can tell which entry
    // has gone.
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
    static ItemStack sticks(int n) { return ItemStack("main:stick", n); }
};

TEST_F(ItemListSelectorTest, NineRowsAtLeastAndARowMoreForTheAddCellPastThem) {
    // Twelve columns of 14 pixels make 168, and nine rows make 126. The add cell takes a place
    // too: 107 entries and the add cell just fill the 108 places, while 108 entries push it into a
    // tenth row, 140 high. With 120 entries it is the 121st cell and starts row eleven, 154 high.
    const struct {
        size_t count;
        int height;
    } cases[] = {{0, 126}, {11, 126}, {107, 126}, {108, 140}, {120, 154}};
    for (const auto& c : cases) {
        std::vector<ItemStack> list(c.count, apples(1));
        ItemListSelector selector(list, [](ItemStack) {}, [](int) {});
        EXPECT_EQ(selector.getMinSize(), glm::ivec2(168, c.height)) << c.count << " entries";
    }
}

TEST_F(ItemListSelectorTest, AClickRemovesAnEntryAndTheAddCellOpensThePicker) {
    std::vector<ItemStack> list{apples(1), apples(2), apples(3), sticks(1), apples(5)};
    std::vector<int> removed;
    std::vector<ItemStack> added;
    ItemListSelector selector(list, [&](ItemStack stack) { added.push_back(stack); },
                              [&](int index) { removed.push_back(index); });
    // Wider than the 168 pixels of the columns, so that there is empty space on the right to
    // click.
    drawRoot(selector, {200, 126});
    // Column 3 starts at x 42, so this hits the stick, the fourth entry. The selector erases it
    // from the list itself and reports only the index it had.
    clickAt(selector, {3 * 14 + 5, 5});
    EXPECT_EQ(removed, std::vector<int>{3});
    EXPECT_EQ(list, (std::vector<ItemStack>{apples(1), apples(2), apples(3), apples(5)}));
    // Right of the twelfth column and past the add cell: nothing.
    clickAt(selector, {180, 5});
    // Four entries are left, so the add cell is now at index 4, and index 6 is an empty place in
    // the same row.
    clickAt(selector, {6 * 14 + 5, 5});
    EXPECT_EQ(list.size(), 4u);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    // The add cell follows the last entry; the picker's choice goes to the callback only.
    clickAt(selector, {4 * 14 + 5, 5});
    ASSERT_TRUE(Widget::anyPopupsOpen());
    // Opening the picker adds nothing yet; the callback waits for a choice.
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(ItemListSelectorTest, TheDropdownsEmptyChoiceAndItsToolTip) {
    ItemStack chosen = apples(1);
    int changes = 0;
    ItemFilterDropdown dropdown(chosen, [&] { ++changes; });
    drawRoot(dropdown, {60, 12});
    clickAt(dropdown, {3, 3});
    Widget* popup = Widget::getTopPopup();
    ASSERT_NE(popup, nullptr);
    drawRoot(*popup, {320, 200});
    std::optional<testutil::GuiRecorder::Text> any = recorder.findText(Font::generic, "(Any item)");
    ASSERT_TRUE(any.has_value());
    // The empty choice writes an empty stack to the bound variable and counts as a change like any
    // other.
    clickAt(*popup, any->position + glm::ivec2(1, 1));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(changes, 1);
    Widget::doPostUpdateCleanup();
    EXPECT_FALSE(Widget::anyPopupsOpen());

    // Over an empty target the label shows as the tool tip even without tool tips.
    ItemFilterDropdown quiet(chosen, [] {});
    quiet.withoutToolTip();
    quiet.onResize({60, 12});
    quiet.onMouseMoved({3, 3});
    // Frame, widget and tip are drawn by hand here, so that the tip is painted in the same frame
    // that the hovered dropdown was drawn in.
    beginFrame();
    quiet.draw(painter);
    painter.drawToolTip(0, 0);
    EXPECT_TRUE(recorder.findText(Font::generic, "(Any item)").has_value());
}

TEST_F(ItemListSelectorTest, ExplorerRowsAlternateAndTheSearchSurvivesARebuild) {
    const std::vector<std::string> words{"alpha", "beta", "gamma", "delta"};
    // The explorer hands over the text typed so far and shows what comes back. Before anything is
    // typed all four words match.
    auto search = [&](const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& w : words)
            if (w.find(text) != std::string::npos) found.push_back(w);
        return found;
    };
    auto view = [](const std::string& w) -> Widget* { return new Label(w, glm::vec4(1.0f)); };
    // Counts rows by their backgrounds: each visible row draws one rectangle in one of the two
    // colours, from top to bottom.
    auto rowColors = [&] {
        std::vector<glm::vec4> colors;
        for (const auto& rect : recorder.solids())
            if (rect.color == Color::tableRowEven || rect.color == Color::tableRowOdd) colors.push_back(rect.color);
        return colors;
    };
    {
        Explorer<std::string> explorer("/test/explorer", search, view);
        drawRoot(explorer, {120, 160});
        EXPECT_EQ(rowColors(), (std::vector<glm::vec4>{Color::tableRowEven, Color::tableRowOdd, Color::tableRowEven,
                                                       Color::tableRowOdd}));
        auto hint = recorder.findText(Font::generic, "Search...");
        ASSERT_TRUE(hint.has_value());
        clickAt(explorer, hint->position + glm::ivec2(1, 1));
        ASSERT_NE(Widget::focused, nullptr);
        // Only "beta" and "delta" contain these letters, which is why two rows are expected after
        // the reopening.
        Widget::focused->onTextInput("ta");
        drawRoot(explorer, {120, 160});
        EXPECT_TRUE(recorder.findText(Font::generic, "beta").has_value());
        EXPECT_FALSE(recorder.findText(Font::generic, "alpha").has_value());
    }
    // The first explorer has been destroyed by the end of its block. The text comes back because
    // the state is kept under the path given as the first argument, not in the widget.
    Explorer<std::string> reopened("/test/explorer", search, view);
    EXPECT_EQ(reopened.getState().searchText, "ta");
    drawRoot(reopened, {120, 160});
    EXPECT_EQ(rowColors().size(), 2u);
    Explorer<std::string> fresh("", search, view);
    EXPECT_EQ(fresh.getState().searchText, "");
}

} // namespace item_list_selector_test
