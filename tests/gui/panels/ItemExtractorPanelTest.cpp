// The item extractor's panel opened by a right click on the block in a
// single-player world, behind it a furnace: its filter, mode and store
// controls bound to the pushed state, and its switch reaching the extractor.
#include <gtest/gtest.h>

#include <memory>

#include "gui/ControllerViews.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/panels/ItemExtractorPanel.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/Switch.h"
#include "ingame/ItemFilterConfigPanel.h"
#include "machines/MItemExtractor.h"
#include "panels/ItemExtractorController.h"
#include "platform/SdlKeycodes.h"
#include "support/MachinePanelWorld.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace item_extractor_panel_test {

using testutil::widgetsOf;

class ItemExtractorPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        // Has to run before a test body, since the panel's widgets are made through
        // ControllerViews::build.
        ControllerViews::registerAll();
    }
};

TEST_F(ItemExtractorPanelTest, ARightClickOpensItsFilterModeAndStoreAndTheSwitchReachesTheExtractor) {
    testutil::MachinePanelWorld w;
    // The furnace goes down first and the extractor beside it at x = 1, so the step below has a
    // source to find.
    w.world->place({0, 0, 0}, "main:electricFurnace");
    w.world->put({1, 0, 0}, "main:itemExtractor", static_cast<uint8_t>(Side::East.asNumber()));
    auto extractor = w.world->machineAt<MItemExtractor>({1, 0, 0});
    ASSERT_TRUE(extractor);
    w.world->steps(1); // the extractor finds its source

    auto* panel = w.rightClick<ItemExtractorController>({1, 0, 0});
    ASSERT_NE(panel, nullptr);
    w.stepPanel();
    EXPECT_EQ(panel->storeName, "output");
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));
    drawRoot(*root, {480, 300});

    // With position 0, rfind can match only at the very start, which makes it a prefix test:
    // "player.inventory" gives 0 and passes, "machine.input" gives npos and fails.
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*root))
        EXPECT_EQ(slot->getGroup().rfind("player.", 0), 0u) << "the extractor has no slots: " << slot->getGroup();
    EXPECT_EQ(widgetsOf<ItemFilterConfigPanel>(*root).size(), 1u);
    EXPECT_EQ(widgetsOf<DataInputTable>(*root).size(), 1u);
    auto modes = widgetsOf<EnumSelector<ExtractionContext::Mode>>(*root);
    ASSERT_EQ(modes.size(), 1u);
    // The same address means the selector works on the controller's field and not on a copy.
    EXPECT_EQ(&modes[0]->getValue(), &panel->mode);
    EXPECT_EQ(modes[0]->getOptions().size(), 2u);
    // The tree may hold several string selectors, so the one for the store is recognised by the
    // address of the value it edits and not by its place in the list.
    auto stores = widgetsOf<EnumSelector<std::string>>(*root);
    ASSERT_FALSE(stores.empty());
    const EnumSelector<std::string>* storeSelector = nullptr;
    for (auto* selector : stores)
        if (&selector->getValue() == &panel->storeName) storeSelector = selector;
    ASSERT_NE(storeSelector, nullptr);
    // One option is expected for each store the extractor knows of in its source, so the count is
    // taken from the extractor and not written out here.
    ASSERT_EQ(storeSelector->getOptions().size(), extractor->getSourceStores().size());
    EXPECT_EQ(storeSelector->getOptions()[0].value, "output");
    EXPECT_TRUE(testutil::hasLabel(*root, "FROM:"));
    EXPECT_TRUE(testutil::hasLabel(*root, "IN:"));

    auto switches = widgetsOf<Switch>(*root);
    ASSERT_EQ(switches.size(), 1u);
    switches[0]->onKeyDown(KeySpace);
    // No step lies between the key press and this check, so the press alone must reach the
    // extractor.
    EXPECT_TRUE(extractor->isSwitchedOn());

    // The filter tab in a narrow panel: each caption whole, left of its selector.
    std::unique_ptr<Widget> tab(ItemExtractorPanel::makeFilterTab(*panel));
    // A second tree over the same controller, drawn 100 wide where the whole panel had 480. The
    // draw comes before the positions are read, as they depend on this size.
    drawRoot(*tab, {100, 200});
    Label* from = nullptr;
    for (Label* label : widgetsOf<Label>(*tab))
        if (label->getText() == "FROM:") from = label;
    ASSERT_NE(from, nullptr);
    auto tabModes = widgetsOf<EnumSelector<ExtractionContext::Mode>>(*tab);
    ASSERT_EQ(tabModes.size(), 1u);
    EXPECT_GE(from->absPos.x, 0);
    // The caption's right edge is its left edge plus its minimum width, and touching is allowed: a
    // caption at 0 that needs 30 passes with the selector at 30 and fails with it at 29.
    EXPECT_LE(from->absPos.x + from->getMinSize().x, tabModes[0]->absPos.x) << "the caption runs under its selector";
}

} // namespace item_extractor_panel_test
