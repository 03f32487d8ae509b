// The escape menu's achievements page in a real window (Xvfb, lavapipe, the
// validation layer on), the client's own loop taking real X key and pointer
// events: Escape opens the menu on the page, which lists what the player can
// work on; the search text and the switch narrow the list, and an
// achievement completed through its trigger shows as completed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "gui/CategoryView.h"
#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "ingame/AchievementsTab.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "render/vk/Device.h"
#include "screens/EscapeMenu.h"
#include "screens/SettingsPanel.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/ScopedMilestones.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiRecorder.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"
// Last, for its key names: it brings X11's macros. X11 names a type Font, as
// the engine names its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace escape_menu_window_test {

class EscapeMenuWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        loadMaterials({&Material::accept, &Material::achievementsTab, &Material::reset});
        RuntimeStateCache::get<CategoryView::State>(SettingsPanel::StateKey)->selected = 0;
        *RuntimeStateCache::get<AchievementsTab::State>(AchievementsTab::StateKey) = {};
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        player->setHudVisible(false);
        Display::navPush<WorldDisplay>(world, player);
        game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
        afterPass = [this] {
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        };
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        afterPass = nullptr;
        game.reset();
        Display::navStack.clear();
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        if (player) player->detachAllControllers();
        player.reset();
        world.reset();
        WidgetWindowTest::TearDown();
    }

    // The in-game screen's overlay as the last pass laid it out.
    testutil::GuiRecorder drawn() {
        testutil::GuiRecorder recorder;
        GuiPainter painter(recorder);
        const glm::ivec2 size = context->getGuiSize();
        painter.begin(size.x, size.y);
        game->drawOverlays(painter);
        return recorder;
    }
    // The middle of the text where the last pass drew it in the colour.
    std::optional<glm::ivec2> textAt(const std::string& text, glm::vec4 color = {1, 1, 1, 1}) {
        for (const testutil::GuiRecorder::Text& shown : drawn().texts(Font::generic))
            if (shown.text == text && shown.color == color)
                return shown.position + TextLayout::measure(Font::generic, text) / 2;
        return std::nullopt;
    }
    bool shows(const std::string& text, glm::vec4 color = {1, 1, 1, 1}) { return textAt(text, color).has_value(); }
    // Whether the menu holds a label of the text, shown or scrolled away.
    bool listed(const std::string& text) { return game->getWidget() && testutil::hasLabel(*game->getWidget(), text); }

    testutil::ScopedBlockNames blocks{{}};
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

TEST_F(EscapeMenuWindowTest, TheAchievementsPageListsFiltersAndShowsACompletedAchievement) {
    // Picking up a stick completes "Collect a stick"; its sibling stays open,
    // and what needs both is not listed yet.
    playerTriggerRegistry.raise(*player, "main:ItemMoved::main:stick");
    ASSERT_TRUE(player->hasCompletedAchievement("main:StoneAge", 1));

    pressKey(XK_Escape);
    ASSERT_TRUE(passUntil([&] { return dynamic_cast<EscapeMenu*>(game->getWidget()) && listed("Collect a pebble"); }));
    EXPECT_TRUE(listed("Stone Age"));
    EXPECT_TRUE(listed("Collect a stick"));
    EXPECT_FALSE(listed("Construct the chisel"));
    // The list's first rows on the screen.
    std::optional<glm::ivec2> first = textAt("Forage apples");
    ASSERT_TRUE(first.has_value());

    // The search text narrows the list at each key.
    std::vector<TextField*> fields = testutil::widgetsOf<TextField>(*game->getWidget());
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_TRUE(clickAt(testutil::middleOf(*fields[0]), [&] { return fields[0]->isFocused(); }));
    typeText("pebble");
    // Every letter taken (the caret after the sixth): after the first alone the list is already shorter.
    ASSERT_TRUE(passUntil([&] { return fields[0]->getSelectionStart() == 6 && !listed("Collect a stick"); }));
    EXPECT_TRUE(listed("Collect a pebble"));
    EXPECT_FALSE(listed("Forage apples"));

    // Cleared, the whole list is back; the switch then hides the completed
    // achievement and keeps its milestone.
    std::optional<glm::ivec2> clear = placeOf(drawn(), Material::reset);
    ASSERT_TRUE(clear.has_value());
    ASSERT_TRUE(clickAt(*clear, [&] { return listed("Collect a stick") && listed("Forage apples"); }));
    std::vector<Switch*> switches = testutil::widgetsOf<Switch>(*game->getWidget());
    ASSERT_EQ(switches.size(), 1u);
    ASSERT_TRUE(switches[0]->isOn());
    ASSERT_TRUE(clickAt(testutil::middleOf(*switches[0]), [&] { return !listed("Collect a stick"); }));
    EXPECT_TRUE(listed("Collect a pebble"));
    EXPECT_TRUE(listed("Stone Age"));
    ASSERT_TRUE(clickAt(testutil::middleOf(*switches[0]), [&] { return listed("Collect a stick"); }));

    // The completed one's page says so; the link leads back to the list.
    ASSERT_TRUE(wheelUntil(*first, [&] { return shows("Collect a stick"); }));
    ASSERT_TRUE(clickAt(*textAt("Collect a stick"), [&] { return shows("COMPLETED", Color::positiveStat); }));
    EXPECT_FALSE(listed("Collect a pebble"));
    std::optional<glm::ivec2> back = textAt("Achievements", Color::navLink);
    ASSERT_TRUE(back.has_value());
    ASSERT_TRUE(clickAt(*back, [&] { return listed("Collect a pebble"); }));
}

} // namespace escape_menu_window_test

#include "support/client/EndX11Macros.h"
