// The usage pop-up: it asks every usage provider in order for one item of
// the stack, shows their panels under the three headings (the headings even
// over empty lists), and moves to the item a demonstration slot names,
// asking the providers again for it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ingame/ItemUsageRegistry.h"
#include "core/Sound.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/ItemSlotButton.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsagePopup.h"
#include "ingame/ItemUsageRequest.h"
#include "items/MemoryChip.h"
#include "render/Font.h"
#include "support/PlayerFixtures.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace item_usage_popup_test {

// What the providers were asked, in order: "<provider> <item name> <count>".
std::vector<std::string> asked;
// The demonstration slot the last request got from the second provider,
// and that request's browse callback.
UsageDemoSlot* lastDemo = nullptr;
std::function<void(const ItemStack&)> lastBrowse;

std::string describe(const char* provider, const ItemStack& stack) {
    return std::string(provider) + " " + stack.getItem()->getName() + " " + std::to_string(stack.getStackSize());
}

class MakerProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override {
        asked.push_back(describe("maker", stack));
        request.producing.push_back(new Label("made by hand", glm::vec4(1.0f)));
        request.asMachine.push_back(new Label("works as a machine", glm::vec4(1.0f)));
    }
};

class UserProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override {
        asked.push_back(describe("user", stack));
        request.consuming.push_back(new Label("eaten", glm::vec4(1.0f)));
        lastDemo = new UsageDemoSlot(ItemStack(testutil::playerItems().shoes, 2), request, "");
        lastBrowse = request.onStackSelected;
        request.consuming.push_back(lastDemo);
    }
};

class ItemUsagePopupTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        testutil::playerItems();
        asked.clear();
        lastDemo = nullptr;
    }
    void TearDown() override {
        lastBrowse = nullptr;
        itemUsageRegistry.shutdown();
        GuiTest::TearDown();
    }
    // The heights at which the texts are drawn, in the order given; -1 for one not drawn.
    std::vector<int> heightsOf(const std::vector<std::string>& texts) {
        std::vector<int> heights;
        for (const std::string& text : texts) {
            auto found = recorder.findText(Font::generic, text);
            heights.push_back(found ? found->position.y : -1);
        }
        return heights;
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }
};

TEST_F(ItemUsagePopupTest, AsksEveryProviderInOrderForOneItemAndShowsTheirPanelsUnderTheHeadings) {
    itemUsageRegistry.registerProvider<MakerProvider>();
    itemUsageRegistry.registerProvider<UserProvider>();
    ItemUsagePopup popup(apples(37));
    EXPECT_EQ(popup.getStack(), apples(1));
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked, (std::vector<std::string>{"maker main:apple 1", "user main:apple 1"}));
    std::vector<int> y =
        heightsOf({"PRODUCING", "made by hand", "CONSUMING", "eaten", "AS THE MACHINE", "works as a machine"});
    for (size_t i = 0; i < y.size(); ++i) ASSERT_GE(y[i], 0) << i;
    for (size_t i = 1; i < y.size(); ++i) EXPECT_GT(y[i], y[i - 1]) << i;
    // Drawing again asks nobody: the body is built once per item.
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked.size(), 2u);
}

// A stack that equals no stack, not even its own copy (a memory chip's),
// still gets its body once, laid out and drawn.
TEST_F(ItemUsagePopupTest, AStackUnequalToItselfShowsItsBodyBuiltOnce) {
    itemUsageRegistry.registerProvider<MakerProvider>();
    MemoryChip chip("test:chip");
    const ItemStack stack(&chip, 1);
    ASSERT_FALSE(stack == ItemStack(stack));
    ItemUsagePopup popup(stack);
    drawRoot(popup, {300, 400});
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked, std::vector<std::string>{"maker test:chip 1"});
    std::vector<int> y = heightsOf({"PRODUCING", "made by hand", "CONSUMING", "AS THE MACHINE", "works as a machine"});
    for (size_t i = 0; i < y.size(); ++i) ASSERT_GE(y[i], 0) << i;
    for (size_t i = 1; i < y.size(); ++i) EXPECT_GT(y[i], y[i - 1]) << i;
}

TEST_F(ItemUsagePopupTest, WithoutProvidersTheHeadingsStandOverEmptyLists) {
    ItemUsagePopup popup(apples(1));
    drawRoot(popup, {300, 400});
    std::vector<int> y = heightsOf({"PRODUCING", "CONSUMING", "AS THE MACHINE"});
    for (size_t i = 0; i < y.size(); ++i) ASSERT_GE(y[i], 0) << i;
    EXPECT_LT(y[0], y[1]);
    EXPECT_LT(y[1], y[2]);
}

TEST_F(ItemUsagePopupTest, ADemonstrationSlotMovesTheHelpToItsItem) {
    itemUsageRegistry.registerProvider<UserProvider>();
    ItemUsagePopup popup(apples(5));
    drawRoot(popup, {300, 400});
    ASSERT_NE(lastDemo, nullptr);
    UsageDemoSlot* demo = std::exchange(lastDemo, nullptr);
    EXPECT_FALSE(demo->isFeatured()) << "shoes are not the apple looked up";
    // A middle click does nothing; a left click moves to one pair of shoes.
    demo->onMouseMoved({10, 10});
    demo->onMouseUp(2);
    EXPECT_EQ(popup.getStack(), apples(1));
    EXPECT_EQ(playing(Sound::pageFlip), 0);
    demo->onMouseUp(1);
    EXPECT_EQ(playing(Sound::pageFlip), 1);
    EXPECT_EQ(popup.getStack(), ItemStack(testutil::playerItems().shoes, 1));
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked, (std::vector<std::string>{"user main:apple 1", "user test:shoes 1"}));
    // The new body's slot shows the item now looked up.
    ASSERT_NE(lastDemo, nullptr);
    EXPECT_TRUE(lastDemo->isFeatured());
    // Browsing to nothing leaves the help where it is.
    lastBrowse(ItemStack());
    EXPECT_EQ(popup.getStack(), ItemStack(testutil::playerItems().shoes, 1));
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ItemUsagePopupTest, TheHeaderDropDownMovesTheHelpToThePickedItemAndOffersNoEmptyChoice) {
    itemUsageRegistry.registerProvider<UserProvider>();
    ItemUsagePopup popup(apples(37));
    drawRoot(popup, {300, 400});
    std::vector<ItemFilterDropdown*> dropdowns = testutil::widgetsOf<ItemFilterDropdown>(popup);
    ASSERT_EQ(dropdowns.size(), 1u);
    EXPECT_EQ(*dropdowns[0]->getTarget(), apples(1));
    clickAt(popup, testutil::middleOf(*dropdowns[0]));
    ASSERT_TRUE(Widget::anyPopupsOpen());
    Widget& picker = *Widget::getTopPopup();
    picker.onResize({300, 300});
    EXPECT_TRUE(testutil::widgetsOf<Button>(picker).empty()) << "an empty choice is offered";
    ItemSlotButton* shoes = nullptr;
    for (ItemSlotButton* button : testutil::widgetsOf<ItemSlotButton>(picker))
        if (button->getStack().getItem() == testutil::playerItems().shoes) shoes = button;
    ASSERT_NE(shoes, nullptr);
    shoes->onMouseMoved({5, 5});
    shoes->onMouseUp(1);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    EXPECT_EQ(popup.getStack(), ItemStack(testutil::playerItems().shoes, 1));
    drawRoot(popup, {300, 400});
    EXPECT_EQ(asked, (std::vector<std::string>{"user main:apple 1", "user test:shoes 1"}));
}

} // namespace item_usage_popup_test
