// The keys of a pass that come after the key opening a panel, in a real
// window (Xvfb, lavapipe, the validation layer on), the client's own loop
// passes taking real X key events: on a slow frame, one pass reads at once
// everything typed since the last, and what follows the chat key or the
// inventory key goes to the panel it opened, as it does at a fast frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Async.h"
#include "entities/Player.h"
#include "gui/GuiControllerView.h"
#include "gui/widgets/ChatTextField.h"
#include "render/GraphicsContext.h"
#include "render/vk/Device.h"
#include "screens/EscapeMenu.h"
#include "screens/WidgetDisplay.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/WorldgenFixtures.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"
// Last, for its key names: it brings X11's macros. X11 names a type Font, as
// the engine names its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace world_display_keys_window_test {

using testutil::widgetsOf;

class WorldDisplayKeysWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ownFluids = fluidRegistry.getTotalFluids() == 0;
        if (ownFluids) fluidRegistry.registerAllFluids();
        ownBlocks = !blockRegistry.isValidBlock("main:dirt");
        if (ownBlocks) blockRegistry.registerAllBlocks();
        testutil::playerItems();
        itemRecipeRegistry.shutdown();
        itemRecipeRegistry.registerAllRecipes();
        controllerRegistry.registerAllControllers();
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        player->setHudVisible(false);
        game = play(world, player);
        afterPass = [this] {
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        };
        ASSERT_TRUE(passUntil([&] { return player->getSelectedSlot() == 0; }));
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        afterPass = nullptr;
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        if (player) player->detachAllControllers();
        game.reset();
        WidgetWindowTest::TearDown();
        player.reset();
        world.reset();
        itemRecipeRegistry.shutdown();
        if (ownBlocks) blockRegistry.shutdown();
        if (ownFluids) fluidRegistry.shutdown();
    }

    ChatTextField* chatField() {
        Widget* overlay = game->getWidget();
        if (!overlay) return nullptr;
        std::vector<ChatTextField*> fields = widgetsOf<ChatTextField>(*overlay);
        return fields.size() == 1 ? fields.front() : nullptr;
    }
    // A line typed, then the chat closed with Escape: SDL's text input is off
    // again, as every text field leaves it once it has lost the focus.
    void chatOnceAndLeave() {
        pressKey(XK_t);
        ASSERT_TRUE(passUntil([&] { return chatField() != nullptr; })) << "T opens no chat";
        pressKey(XK_Escape);
        ASSERT_TRUE(passUntil([&] { return !game->isWidgetSet() && !WidgetDisplay::m_isTextInputActive; }))
            << "Escape leaves the chat open or text input on";
    }
    // Passes enough for a burst to be read and acted on, whatever the keys did.
    void passAFew() {
        int passes = 0;
        passUntil([&] { return passes++ == 5; });
    }
    // The keys reached nothing of the game behind the panel: no hot-bar slot
    // chosen, no other panel asked for (no map is worn: M would say so).
    void expectGameUntouched() {
        EXPECT_EQ(player->getSelectedSlot(), 0);
        for (const Player::ChatEntry& line : player->getChatLog()) ADD_FAILURE() << "chat line: " << line.text;
    }

    bool ownFluids = false, ownBlocks = false;
    testutil::ScopedBlockNames blocks{{}};
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

// The chat key's release, then a line with the keys of the map, the inventory,
// the drop, the jump and a hot-bar slot in it: all of it is the chat's line.
// So also after the escape menu closed in the same pass, and after the slash
// key, whose chat line starts with it.
TEST_F(WorldDisplayKeysWindowTest, KeysTypedWithTheChatKeyInOnePassGoToTheChatLine) {
    const std::vector<unsigned long> line = {XK_i, XK_t, XK_e, XK_m, XK_q, XK_space, XK_3};
    enum class Before { Play, EscapeMenu };
    const struct {
        const char* name;
        Before before;
        unsigned long opening;
        std::string draft;
    } cases[] = {
        {"T in play", Before::Play, XK_t, "itemq 3"},
        {"Escape closing the menu, then T", Before::EscapeMenu, XK_t, "itemq 3"},
        {"slash in play", Before::Play, XK_slash, "/itemq 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(chatOnceAndLeave());
        std::vector<unsigned long> burst = {c.opening};
        if (c.before == Before::EscapeMenu) {
            pressKey(XK_Escape);
            ASSERT_TRUE(passUntil([&] { return dynamic_cast<EscapeMenu*>(game->getWidget()) != nullptr; }));
            burst.insert(burst.begin(), XK_Escape);
        }
        burst.insert(burst.end(), line.begin(), line.end());
        typeInOneBurst(burst);
        passAFew();
        ChatTextField* field = chatField();
        ASSERT_NE(field, nullptr) << "no chat line is open";
        EXPECT_EQ(Widget::focused, field);
        EXPECT_EQ(game->getChatDraft(), c.draft);
        EXPECT_EQ(player->getControllerChannel(0)->getController(), nullptr);
        expectGameUntouched();
        pressKey(XK_Escape);
        ASSERT_TRUE(passUntil([&] { return !game->isWidgetSet(); }));
    }
}

// The inventory key, then the keys of a hot-bar slot and of the chat: the
// inventory is open, and neither reached the game behind it.
TEST_F(WorldDisplayKeysWindowTest, KeysTypedWithTheInventoryKeyInOnePassGoToTheInventory) {
    ASSERT_NO_FATAL_FAILURE(chatOnceAndLeave());
    typeInOneBurst({XK_e, XK_3, XK_t});
    passAFew();
    EXPECT_NE(dynamic_cast<GuiControllerView*>(game->getWidget()), nullptr) << "the inventory is not shown";
    EXPECT_NE(dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController()), nullptr);
    EXPECT_EQ(chatField(), nullptr) << "the chat opened";
    expectGameUntouched();
}

} // namespace world_display_keys_window_test

#include "support/client/EndX11Macros.h"
