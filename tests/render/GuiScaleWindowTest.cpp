// The inventory and machine panels in real windows of 1600 × 800 (the
// client's default) and 1280 × 720, driven by X pointer events: at the GUI
// scale the window gets, the whole screen lies inside the window, and a click
// reaches the inventory's tabs and trash slot and the switches of a
// generator and an item extractor. The 1600 × 800 screenshots of the
// inventory and the generator's panel are kept in the build folder's
// test-images/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/InventoryController.h"
#include "core/Bitmap.h"
#include "entities/Player.h"
#include "gui/ControllerViews.h"
#include "gui/GuiControllerView.h"
#include "gui/RuntimeStateCache.h"
#include "gui/TabList.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/SearchBar.h"
#include "gui/widgets/Switch.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MItemExtractor.h"
#include "panels/CombustionGeneratorController.h"
#include "panels/ItemExtractorController.h"
#include "render/GraphicsContext.h"
#include "render/GuiScale.h"
#include "render/Material.h"
#include "screens/WidgetDisplay.h"
#include "support/BuildPaths.h"
#include "support/MachinePanelWorld.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace gui_scale_window_test {

using testutil::middleOf;
using testutil::slotOf;
using testutil::widgetsOf;

class GuiScaleWindowTest : public testutil::WidgetWindowTest, public ::testing::WithParamInterface<glm::ivec2> {
protected:
    GuiScaleWindowTest() { windowSize = GetParam(); }

    void SetUp() override {
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ControllerViews::registerAll();
        // Every named image, so that the screenshots look as a player's window does.
        std::vector<Material*> all;
        for (const auto& [name, material] : Material::materialTable()) all.push_back(material);
        loadMaterials(all);
        afterPass = [this] { scene.stepPanel(); };
    }
    void TearDown() override {
        afterPass = nullptr;
        screen->setWidget(nullptr);
        WidgetWindowTest::TearDown();
    }

    // The in-game screen's root for the panel the player has open, shown and laid out.
    Widget& showPanel() {
        auto* view = new GuiControllerView(scene.player, *scene.player->getControllerChannel(0));
        show(view);
        EXPECT_TRUE(passUntil([&] { return !widgetsOf<TabList>(*view).empty() && widgetsOf<TabList>(*view)[0]->getCurrentSize().x > 0; }))
            << "the panel was not laid out";
        return *view;
    }
    // The widget as last drawn lies wholly inside the window's GUI.
    void expectInside(const Widget& widget, const std::string& what) {
        const glm::ivec2 gui = context->getGuiSize();
        const glm::ivec2 end = widget.absPos + widget.getCurrentSize();
        EXPECT_TRUE(widget.getCurrentSize().x > 0 && glm::all(glm::greaterThanEqual(widget.absPos, glm::ivec2(0))) &&
                    glm::all(glm::lessThanEqual(end, gui)))
            << what << " lies from " << widget.absPos.x << ", " << widget.absPos.y << " to " << end.x << ", " << end.y
            << " in a GUI of " << gui.x << " x " << gui.y;
    }
    // The whole tree has the room it needs: nothing is cut off at an edge.
    void expectWholeScreenFits(Widget& root) {
        const glm::ivec2 need = root.getMinSize(), gui = context->getGuiSize();
        EXPECT_TRUE(glm::all(glm::lessThanEqual(need, gui)))
            << "the screen needs " << need.x << " x " << need.y << ", the GUI is " << gui.x << " x " << gui.y;
    }
    // At the client's default window size, the window as shown, in the build folder's test-images/.
    void keepScreenshot(const std::string& name) {
        if (windowSize != glm::ivec2(1600, 800)) return;
        const testutil::Pixels shot = screenshot();
        ASSERT_EQ(glm::ivec2(shot.width, shot.height), windowSize);
        const std::filesystem::path folder = std::filesystem::path(KELMORVANE_BUILD_DIR) / "test-images";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + "-1600x800.png")).string();
        EXPECT_TRUE(Bitmap(glm::uvec2(shot.width, shot.height), shot.bytes.data()).writeToPNG(path)) << path;
    }
    // The tab's middle: tabs are 16 pixels wide every 18 along the list's top, 15 high.
    static glm::ivec2 tabOf(const TabList& list, int index) { return list.absPos + glm::ivec2(18 * index + 8, 7); }

    testutil::MachinePanelWorld scene;
};

INSTANTIATE_TEST_SUITE_P(Windows, GuiScaleWindowTest, ::testing::Values(glm::ivec2(1600, 800), glm::ivec2(1280, 720)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

TEST_P(GuiScaleWindowTest, TheInventorysTabsHotBarAndTrashSlotAreInTheWindowAndTakeClicks) {
    UserPermissions cheats;
    cheats += UserPermission::GiveSelfItems;
    scene.player->setPermissions(cheats);
    const ItemStack sticks("main:stick", 12);
    scene.player->inventory().setStackInSlot(0, ItemStack("main:stick", 64));
    scene.player->inventory().setStackInSlot(12, sticks);
    scene.player->onOpenInventory();
    scene.stepPanel();
    auto* panel = dynamic_cast<InventoryController*>(scene.panel());
    ASSERT_NE(panel, nullptr);
    RuntimeStateCache::get<TabList::State>("/inventory/main")->current = 0;
    Widget& root = showPanel();
    ASSERT_TRUE(passUntil([&] { return panel->isCheatBookAllowed() && widgetsOf<TabList>(root)[0]->getPages().size() == 2; }))
        << "no cheat item book";
    EXPECT_EQ(context->getGuiScale(), GuiScale::forWindow(windowSize));
    expectWholeScreenFits(root);
    TabList& tabs = *widgetsOf<TabList>(root)[0];
    expectInside(tabs, "the inventory's tab list");
    ItemSlot* trash = slotOf(root, "player.trash", 0);
    ItemSlot* firstHotBar = slotOf(root, "player.inventory", 0);
    ItemSlot* held = slotOf(root, "player.inventory", 12);
    ASSERT_TRUE(trash && firstHotBar && held);
    expectInside(*trash, "the trash slot");
    expectInside(*firstHotBar, "the hot bar's first slot, with its count");
    keepScreenshot("inventory");

    // The cheat item book's tab, then the first tab again.
    auto shownPage = [] { return RuntimeStateCache::get<TabList::State>("/inventory/main")->current; };
    ASSERT_TRUE(clickAt(tabOf(tabs, 1), [&] { return shownPage() == 1; })) << "the cheat item book did not open";
    ASSERT_TRUE(passUntil([&] { return !widgetsOf<SearchBar>(root).empty() && widgetsOf<SearchBar>(root)[0]->getCurrentSize().x > 0; }));
    expectInside(*widgetsOf<SearchBar>(root)[0], "the cheat item book's search bar");
    ASSERT_TRUE(clickAt(tabOf(tabs, 0), [&] { return shownPage() == 0; })) << "the first tab did not come back";

    // A stack picked up and dropped on the trash slot.
    ASSERT_TRUE(passUntil([&] { return held->getCurrentSize().x > 0; }));
    ASSERT_TRUE(clickAt(middleOf(*held), [&] { return scene.player->getCursorStack() == sticks; }))
        << "the stack was not picked up";
    ASSERT_TRUE(clickAt(middleOf(*trash), [&] { return panel->getStack("player.trash", 0) == sticks; }))
        << "the trash slot did not take the stack";
    EXPECT_TRUE(scene.player->getCursorStack().isEmpty());
}

TEST_P(GuiScaleWindowTest, AGeneratorsAndAnExtractorsSwitchesAreInTheWindowAndTakeClicks) {
    const Machine::Position generatorAt{2, 0, 0}, extractorAt{5, 0, 0};
    ASSERT_NE(scene.openAt<CombustionGeneratorController>(generatorAt, "main:combustionGenerator"), nullptr);
    auto generator = scene.world->machineAt<MCombustionGenerator>(generatorAt);
    ASSERT_NE(generator, nullptr);
    Widget* root = &showPanel();
    expectWholeScreenFits(*root);
    std::vector<Switch*> switches = widgetsOf<Switch>(*root);
    ASSERT_EQ(switches.size(), 1u);
    expectInside(*switches[0], "the generator's switch");
    expectInside(*widgetsOf<TabList>(*root)[0], "the inventory's tab list");
    expectInside(*slotOf(*root, "player.trash", 0), "the trash slot");
    keepScreenshot("combustion-generator");
    ASSERT_TRUE(clickAt(middleOf(*switches[0]), [&] { return generator->isSwitchedOn(); }))
        << "the click did not switch the generator on";

    screen->setWidget(nullptr);
    scene.player->closeGui();
    scene.world->put(extractorAt, "main:itemExtractor", static_cast<uint8_t>(Side::East.asNumber()));
    ASSERT_NE(scene.rightClick<ItemExtractorController>(extractorAt), nullptr);
    auto extractor = scene.world->machineAt<MItemExtractor>(extractorAt);
    ASSERT_NE(extractor, nullptr);
    root = &showPanel();
    expectWholeScreenFits(*root);
    switches = widgetsOf<Switch>(*root);
    ASSERT_EQ(switches.size(), 1u);
    expectInside(*switches[0], "the extractor's switch");
    ASSERT_TRUE(clickAt(middleOf(*switches[0]), [&] { return extractor->isSwitchedOn(); }))
        << "the click did not switch the extractor on";
}

} // namespace gui_scale_window_test
