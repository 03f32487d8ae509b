// The player's inventory in the in-game screen of a single-player world: the
// inventory key opens it as the panel, the mouse moves stacks between its
// slots, the stack on the cursor is drawn in place of the pointer, and
// closing the panel drops what the cursor held ahead of the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Async.h"
#include "core/Settings.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "gui/ControllerViews.h"
#include "gui/GuiControllerView.h"
#include "render/Material.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/BelowDisplay.h"
#include "support/client/CounterFont.h"
#include "support/client/ScreenTest.h"

namespace inventory_panel_test {

class InventoryPanelTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
    }
    void SetUp() override {
        ScreenTest::SetUp();
        testutil::loadCounterFont();
        settings = Settings();
        settings.sessionType = "client";
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        ControllerViews::registerAll();
        Display::navPush<testutil::BelowDisplay>();
        player = world->addPlayer();
        player->setHudVisible(false);
        Display::navPush<WorldDisplay>(world, player);
        game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
    }
    void TearDown() override {
        game.reset();
        settings = Settings();
        ScreenTest::TearDown();
    }
    void drawLayer() {
        beginFrame(320, 240);
        game->drawOverlays(painter);
    }
    // The slots' background squares, left to right, top to bottom.
    std::vector<glm::ivec2> slotSquares() {
        std::vector<glm::ivec2> found;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12)) found.push_back(rect.position);
        std::sort(found.begin(), found.end(),
                  [](glm::ivec2 a, glm::ivec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return found;
    }
    int dropped() {
        int count = 0;
        world->forEachEntity([&](std::shared_ptr<Entity> e) {
            if (auto* item = dynamic_cast<ItemEntity*>(e.get())) count += item->getStack().getStackSize();
        });
        return count;
    }
    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }

    std::shared_ptr<testutil::EntityWorld> world = std::make_shared<testutil::EntityWorld>();
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

TEST_F(InventoryPanelTest, TheInventoryKeyOpensItAndTheMouseMovesStacks) {
    player->inventory().setStackInSlot(0, apples(6));
    pressKey(SDL_SCANCODE_E, SDLK_e);
    game->fastUpdate();
    ASSERT_NE(dynamic_cast<GuiControllerView*>(game->getWidget()), nullptr);
    player->getControllerChannel(0)->update();
    drawLayer();
    std::vector<glm::ivec2> squares = slotSquares();
    ASSERT_GE(squares.size(), 10u);
    const glm::ivec2 first = squares[0] + glm::ivec2(2, 2), second = squares[1] + glm::ivec2(2, 2);

    // Picked up: the stack follows the mouse in place of the pointer.
    clickAt(first);
    EXPECT_EQ(player->getCursorStack(), apples(6));
    EXPECT_TRUE(player->inventory().getStackInSlot(0).isEmpty());
    player->getControllerChannel(0)->update();
    drawLayer();
    bool pointer = false;
    for (const auto& rect : recorder.rects) pointer = pointer || rect.material == &Material::cursor;
    EXPECT_FALSE(pointer);
    // One put down with the right button, the rest with the left.
    clickAt(second, 3);
    EXPECT_EQ(player->inventory().getStackInSlot(1), apples(1));
    clickAt(first);
    EXPECT_EQ(player->inventory().getStackInSlot(0), apples(5));
    EXPECT_TRUE(player->getCursorStack().isEmpty());

    // Escape closes the panel; what the cursor held goes into the world.
    clickAt(first);
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_FALSE(game->isWidgetSet());
    EXPECT_EQ(player->getControllerChannel(0)->getController(), nullptr);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    EXPECT_EQ(dropped(), 5);
    game->fastUpdate();
    EXPECT_FALSE(game->isWidgetSet()) << "nothing reopens it";
}

TEST_F(InventoryPanelTest, APanelTheHostClosesLeavesTheScreen) {
    pressKey(SDL_SCANCODE_E, SDLK_e);
    game->fastUpdate();
    ASSERT_TRUE(game->isWidgetSet());
    player->getControllerChannel(0)->detach();
    game->fastUpdate();
    EXPECT_FALSE(game->isWidgetSet());
}

} // namespace inventory_panel_test
