// The progression tree in a real window (Xvfb, lavapipe, the validation layer
// on), the client's own loop passes taking X events from it: the progression
// key shows the tree over the game with the achievement the player reached
// through its trigger marked, and the escape menu's page shows the same tree.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/FluidRegistry.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/ProgressionTreeNode.h"
#include "ingame/AchievementDetailsView.h"
#include "ingame/AchievementGraphView.h"
#include "ingame/ProgressionTreeTab.h"
#include "progression/PlayerTriggerRegistry.h"
#include "progression/StoneAgeMilestone.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "screens/EscapeMenu.h"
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

namespace progression_tree_window_test {

using testutil::widgetsOf;

class ProgressionTreeWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ownFluids = fluidRegistry.getTotalFluids() == 0;
        if (ownFluids) fluidRegistry.registerAllFluids();
        testutil::playerItems();
        loadMaterials({&Material::pebble, &Material::stick, &Material::chisel, &Material::achievementsTab,
                       &Material::progressionTree, &Material::statsIcon});
        // The graph's camera as in a fresh process: the first view places it.
        RuntimeStateCache::get<AchievementGraphView::CameraState>(AchievementGraphView::CameraStateKey)->initialized =
            false;
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        player->setHudVisible(false);
        // The pebble reached as the game reaches it: through its trigger.
        for (const auto& [key, achievement] : playerTriggerRegistry.getTriggers())
            if (achievement == std::pair<std::string, int>(StoneAgeMilestone::ID, 0)) {
                playerTriggerRegistry.raise(*player, key);
                break;
            }
        ASSERT_TRUE(player->hasCompletedAchievement(StoneAgeMilestone::ID, 0));
        game = play(world, player);
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        game.reset();
        WidgetWindowTest::TearDown();
        player.reset();
        world.reset();
        if (ownFluids) fluidRegistry.shutdown();
    }

    // The tree's node of the Stone Age achievement, as the last pass laid it out.
    ProgressionTreeNode* node(int index) {
        if (!game->getWidget()) return nullptr;
        for (ProgressionTreeNode* found : widgetsOf<ProgressionTreeNode>(*game->getWidget()))
            if (found->getMilestoneId() == StoneAgeMilestone::ID && found->getAchievementIndex() == index) return found;
        return nullptr;
    }
    // The border the node was drawn with, when it lies whole inside its clip.
    static std::optional<glm::vec4> borderOf(const testutil::GuiRecorder& drawn, const ProgressionTreeNode& node) {
        for (const auto& rect : drawn.solids())
            if (rect.position == node.absPos && rect.size == glm::ivec2(10, 10) && rect.position.x >= rect.clip.x &&
                rect.position.y >= rect.clip.y && rect.position.x + 10 <= rect.clip.x + rect.clip.z &&
                rect.position.y + 10 <= rect.clip.y + rect.clip.w)
                return rect.color;
        return std::nullopt;
    }
    // The reached pebble green, the chisel it leads to grey; the stick,
    // reachable, neither.
    void expectMarks() {
        const testutil::GuiRecorder drawn = layout();
        const struct {
            int index;
            std::optional<glm::vec4> border;
        } cases[] = {{0, Color::positiveStat}, {2, Color::disabled}};
        for (const auto& c : cases) {
            ProgressionTreeNode* shown = node(c.index);
            ASSERT_NE(shown, nullptr) << c.index;
            EXPECT_EQ(borderOf(drawn, *shown), c.border) << c.index;
        }
        ProgressionTreeNode* stick = node(1);
        ASSERT_NE(stick, nullptr);
        const std::optional<glm::vec4> pulsing = borderOf(drawn, *stick);
        ASSERT_TRUE(pulsing.has_value()) << "the stick's node is not on the screen";
        EXPECT_NE(*pulsing, Color::positiveStat);
        EXPECT_NE(*pulsing, Color::disabled);
    }

    // The game's blocks and progression, for this test only.
    testutil::ScopedBlockNames blocks{{}};
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    bool ownFluids = false;
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

TEST_F(ProgressionTreeWindowTest, TheProgressionKeyShowsTheTreeWithTheReachedAchievementMarked) {
    pressKey(XK_F1);
    ASSERT_TRUE(passUntil([&] { return node(0) != nullptr; })) << "F1 shows no tree";
    ASSERT_TRUE(passUntil([&] { return node(0)->getCurrentSize() == glm::ivec2(10, 10); }));
    ASSERT_NO_FATAL_FAILURE(expectMarks());

    // The pointer on the reached node and a click: its details say so.
    ASSERT_TRUE(clickAt(testutil::middleOf(*node(0)), [&] { return Widget::anyPopupsOpen(); }))
        << "the click opened no details";
    Widget* details = Widget::popupLayers.front().popup;
    EXPECT_EQ(widgetsOf<AchievementDetailsView>(*details).size(), 1u);
    EXPECT_TRUE(testutil::hasLabel(*details, "COMPLETED"));

    // A click beside the popup closes it; F1 then closes the tree.
    ASSERT_TRUE(clickAt({2, 2}, [&] { return !Widget::anyPopupsOpen(); }));
    pressKey(XK_F1);
    ASSERT_TRUE(passUntil([&] { return !game->isWidgetSet(); })) << "F1 again does not close the tree";
}

TEST_F(ProgressionTreeWindowTest, TheEscapeMenusPageShowsTheTree) {
    pressKey(XK_Escape);
    ASSERT_TRUE(passUntil([&] { return dynamic_cast<EscapeMenu*>(game->getWidget()) != nullptr; }));
    std::optional<glm::ivec2> page;
    ASSERT_TRUE(passUntil([&] { return (page = placeOf(layout(), Material::progressionTree)).has_value(); }));
    ASSERT_TRUE(clickAt(*page, [&] { return node(0) && node(0)->getCurrentSize() == glm::ivec2(10, 10); }))
        << "the page shows no tree";
    EXPECT_EQ(widgetsOf<ProgressionTreeTab>(*game->getWidget()).size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectMarks());
}

} // namespace progression_tree_window_test

#include "support/client/EndX11Macros.h"
