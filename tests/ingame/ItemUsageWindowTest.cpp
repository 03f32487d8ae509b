// The usage help in a real window (Xvfb, lavapipe, the validation layer on),
// the client's own loop taking real X key and pointer events: Ctrl and a
// click on a slot holding iron ore open the help with the ore's smelting and
// macerator rules, and a click on the macerator's icon in a rule moves the
// help to the macerator, listing what it processes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "core/Async.h"
#include "gui/Center.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/StaticItemSlot.h"
#include "ingame/ItemUsagePopup.h"
#include "ingame/ItemUsageRegistry.h"
#include "ingame/MachineUsageHeader.h"
#include "ingame/ProcessUsageProvider.h"
#include "items/ItemRegistry.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "screens/WidgetDisplay.h"
#include "support/NetworkFixtures.h"
#include "support/client/GuiRecorder.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"
// Last, for its key names: it brings X11's macros. X11 names a type Font, as
// the engine names its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace item_usage_window_test {

class ItemUsageWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        loadMaterials({&Material::rightArrow, &Material::ondrelAvatar});
        tables = std::make_unique<testutil::MachineContent::Tables>();
        ProcessUsageProvider::init();
        itemUsageRegistry.init();
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        if (screen) screen->setWidget(nullptr);
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        itemUsageRegistry.shutdown();
        tables.reset();
        WidgetWindowTest::TearDown();
    }

    static ItemUsagePopup* openPopup() {
        if (!Widget::getTopPopup()) return nullptr;
        std::vector<ItemUsagePopup*> found = testutil::widgetsOf<ItemUsagePopup>(*Widget::getTopPopup());
        return found.size() == 1 ? found[0] : nullptr;
    }
    // The headers of the pop-up's panels with that caption, in list order.
    static std::vector<MachineUsageHeader*> headersCaptioned(ItemUsagePopup& popup, const std::string& caption) {
        std::vector<MachineUsageHeader*> found;
        for (MachineUsageHeader* header : testutil::widgetsOf<MachineUsageHeader>(popup))
            if (testutil::labelTexts(*header).back() == caption) found.push_back(header);
        return found;
    }
    static ItemStack blockStack(const char* name, int count) {
        return blockRegistry.getBlockByName(name).toItemStack(count);
    }

    std::unique_ptr<testutil::MachineContent::Tables> tables;
};

TEST_F(ItemUsageWindowTest, CtrlClickOnOreShowsItsRulesAndAMachineIconBrowsesToThatMachine) {
    const ItemStack ore = blockStack("main:ironOre", 3);
    auto* slot = new StaticItemSlot([ore] { return ore; });
    show(new Center(slot));
    ASSERT_TRUE(passUntil([&] { return slot->getCurrentSize().x > 0; }));

    // A click without Ctrl opens nothing; with Ctrl held it opens the help on one ore.
    ASSERT_TRUE(clickAt(testutil::middleOf(*slot), [] { return true; }));
    int passes = 0;
    passUntil([&] { return ++passes > 10; });
    EXPECT_FALSE(Widget::anyPopupsOpen());
    holdKey(XK_Control_L, true);
    ASSERT_TRUE(clickAt(testutil::middleOf(*slot), [] { return Widget::anyPopupsOpen(); }));
    holdKey(XK_Control_L, false);
    ItemUsagePopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getStack(), blockStack("main:ironOre", 1));

    // The ore's smelting and macerator rules, shown on the screen.
    ASSERT_TRUE(passUntil([&] { return !headersCaptioned(*popup, "Macerator").empty(); }));
    ASSERT_EQ(headersCaptioned(*popup, "Smelting").size(), 1u);
    ASSERT_EQ(headersCaptioned(*popup, "Macerator").size(), 1u);
    const testutil::GuiRecorder drawn = layout();
    for (const char* caption : {"CONSUMING", "Smelting", "Macerator"})
        EXPECT_TRUE(drawn.findText(Font::generic, caption).has_value()) << caption;

    // The macerator's icon in its rule moves the help to the macerator block.
    MachineUsageHeader* rule = headersCaptioned(*popup, "Macerator")[0];
    std::vector<IconToggle<int>*> machines = testutil::widgetsOf<IconToggle<int>>(*rule);
    ASSERT_EQ(machines.size(), 1u);
    const ItemStack macerator = blockStack("main:macerator", 1);
    ASSERT_TRUE(clickAt(testutil::middleOf(*machines[0]), [&] { return popup->getStack() == macerator; }));

    // Its body now lists, as the machine, every stack the macerator rules take.
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    size_t macerated = 0;
    for (const ItemStack& stack : all) macerated += maceratorRuleRegistry.getMaceratorOutput(stack).isEmpty() ? 0 : 1;
    ASSERT_GT(macerated, 1u);
    EXPECT_TRUE(passUntil([&] { return headersCaptioned(*popup, "Macerator").size() == macerated; }))
        << headersCaptioned(*popup, "Macerator").size() << " of " << macerated;
    EXPECT_TRUE(headersCaptioned(*popup, "Smelting").empty());
}

} // namespace item_usage_window_test

#include "support/client/EndX11Macros.h"
