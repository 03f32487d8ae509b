// The inventory of a single-player world in a real window (Xvfb, lavapipe,
// the validation layer on), the client's own loop passes taking X events
// from it: the inventory key opens the panel, the pointer moves a stack from
// one slot to another, which the stores and a screenshot both show, and a
// click on a recipe's button makes it.
#include <gtest/gtest.h>

#include <SDL_video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "core/Async.h"
#include "core/KelmorvaneClient.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "gui/GuiControllerView.h"
#include "platform/Sdl.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "render/vk/Device.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/ContextLoopHost.h"
#include "support/client/FrameFixture.h"
#include "support/client/GuiRecorder.h"
// Last: it brings X11's macros. X11 names a type Font, as the engine names
// its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace inventory_window_test {

using testutil::ContextLoopHost;

class InventoryWindowTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        settings = Settings();
        settings.sessionType = "client";
        ASSERT_EQ(Font::generic.load("generic", progress), "");
        ASSERT_EQ(Font::counter.load("counter", progress), "");
        Material::apple.load(progress);
        ownFluids = fluidRegistry.getTotalFluids() == 0;
        if (ownFluids) fluidRegistry.registerAllFluids();
        ownBlocks = !blockRegistry.isValidBlock("main:dirt");
        if (ownBlocks) blockRegistry.registerAllBlocks();
        testutil::playerItems();
        itemRecipeRegistry.shutdown();
        itemRecipeRegistry.registerAllRecipes();
        controllerRegistry.registerAllControllers();
        client = std::make_unique<KelmorvaneClient>();
        host = std::make_unique<ContextLoopHost>(*context);
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        player->setHudVisible(false);
        Display::navPush<WorldDisplay>(world, player);
        game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
        x = std::make_unique<testutil::XClient>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        ASSERT_TRUE(x->isOpen());
        ASSERT_TRUE(passUntil([&] { return (window = x->findViewableWindow(testutil::clientWindowTitle)) != 0; }));
        // The window as large as the screen and on it, so that the pointer reaches all of it.
        SDL_SetWindowPosition(context->getWindow(), 0, 0);
        SDL_SetWindowSize(context->getWindow(), screenSize.x, screenSize.y);
        ASSERT_TRUE(passUntil([&] {
            return context->getWindowWidth() == screenSize.x && context->getWindowHeight() == screenSize.y;
        }));
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        x.reset();
        game.reset();
        Display::navStack.clear();
        player.reset();
        world.reset();
        host.reset();
        client.reset();
        itemRecipeRegistry.shutdown();
        if (ownBlocks) blockRegistry.shutdown();
        if (ownFluids) fluidRegistry.shutdown();
        settings = Settings();
        FrameTest::TearDown();
    }

    // Passes of the client's loop, each followed by a step of the player's
    // panels, until the condition holds (false after a minute).
    bool passUntil(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client->runPass(*host);
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        }
        return true;
    }
    // Passes for a second: the slots' colour fades have come to rest.
    void letFadesSettle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        passUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    // The pointer to the window pixel; passes until SDL has it there.
    bool pointTo(glm::ivec2 at) {
        x->moveMouse(window, at.x, at.y);
        glm::ivec2 now(-1, -1);
        bool there = passUntil([&] {
            sdl::getMousePosition(now.x, now.y);
            return now == at;
        });
        if (!there) ADD_FAILURE() << "the pointer is at " << now.x << ", " << now.y << ", not " << at.x << ", " << at.y;
        return there;
    }
    // The pointer to the middle of the GUI pixel, a press and a release of
    // the button there; passes until the effect shows.
    bool clickAt(glm::ivec2 gui, const std::function<bool()>& effect, unsigned int button = Button1) {
        const int scale = context->getGuiScale();
        const glm::ivec2 at = gui * scale + scale / 2;
        if (!pointTo(at)) return false;
        x->click(window, at.x, at.y, button);
        return passUntil(effect);
    }

    // The in-game screen's overlay as the last frame laid it out, recorded.
    testutil::GuiRecorder layout() {
        testutil::GuiRecorder recorder;
        GuiPainter painter(recorder);
        const glm::ivec2 size = context->getGuiSize();
        painter.begin(size.x, size.y);
        game->drawOverlays(painter);
        return recorder;
    }
    // The slots' background squares, left to right, top to bottom.
    static std::vector<glm::ivec2> slotSquares(const testutil::GuiRecorder& recorder) {
        std::vector<glm::ivec2> found;
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12)) found.push_back(rect.position);
        std::sort(found.begin(), found.end(),
                  [](glm::ivec2 a, glm::ivec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return found;
    }
    // The window pixels of a slot's square in a screenshot, row by row.
    std::vector<uint8_t> square(const testutil::Pixels& shot, glm::ivec2 gui) const {
        std::vector<uint8_t> out;
        const int s = context->getGuiScale();
        if (gui.x < 0 || gui.y < 0 || uint32_t((gui.x + 12) * s) > shot.width || uint32_t((gui.y + 12) * s) > shot.height) {
            ADD_FAILURE() << "the square at " << gui.x << ", " << gui.y << " is not all in the " << shot.width << " x "
                          << shot.height << " screenshot";
            return out;
        }
        for (int y = gui.y * s; y < (gui.y + 12) * s; ++y)
            for (int x = gui.x * s; x < (gui.x + 12) * s; ++x) {
                const uint8_t* p = shot.at(uint32_t(x), uint32_t(y));
                out.insert(out.end(), p, p + 3);
            }
        return out;
    }

    static ItemStack apples(int n) { return ItemStack(testutil::playerItems().apple, n); }

    // The window system's screen, in pixels.
    static constexpr glm::ivec2 screenSize{1024, 768};
    bool ownFluids = false, ownBlocks = false;
    std::unique_ptr<KelmorvaneClient> client;
    std::unique_ptr<ContextLoopHost> host;
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
    std::unique_ptr<testutil::XClient> x;
    Window window = 0;
    // Counted by the loads' GPU commands, which run in later frames: it lives
    // as long as the test.
    std::atomic<uint32_t> progress{0};
};

TEST_F(InventoryWindowTest, TheKeyOpensTheInventoryThePointerMovesAStackAndARecipeIsMade) {
    // The first recipe made by hand, its inputs held from slot 5 on.
    const std::vector<ItemRecipe*> byHand = itemRecipeRegistry.search(ItemRecipe::Level::Manual, "");
    ASSERT_FALSE(byHand.empty());
    const ItemRecipe& recipe = *byHand.front();
    // The hot bar's column is taller than this screen: its first slot is
    // partly off the top, the next ones are whole.
    player->inventory().setStackInSlot(1, apples(6));
    int slot = 5;
    for (const ItemStack& input : recipe.identity.inputs) player->inventory().setStackInSlot(slot++, input);

    x->pressKey(window, XK_e);
    ASSERT_TRUE(passUntil([&] { return dynamic_cast<GuiControllerView*>(game->getWidget()) != nullptr; }));
    ASSERT_TRUE(passUntil([&] {
        auto* panel = dynamic_cast<InventoryController*>(player->getControllerChannel(0)->getController());
        return panel && panel->getStack("player.inventory", 1) == apples(6);
    }));
    client->runPass(*host);
    testutil::GuiRecorder drawn = layout();
    const std::vector<glm::ivec2> squares = slotSquares(drawn);
    ASSERT_GE(squares.size(), 10u);
    const glm::ivec2 first = squares[1], second = squares[2];
    // The apples' icon lies in the first square.
    bool appleShown = false;
    for (const auto& rect : drawn.rects)
        appleShown = appleShown || (rect.material == &Material::apple && glm::all(glm::greaterThanEqual(rect.position, first)) &&
                                    glm::all(glm::lessThan(rect.position, first + glm::ivec2(12, 12))));
    ASSERT_TRUE(appleShown) << "the apples are not drawn in their slot";

    // The pointer away from every slot: the first square shows the apples,
    // the second is empty.
    const glm::ivec2 away(6, 6);
    ASSERT_TRUE(pointTo(away));
    letFadesSettle();
    const testutil::Pixels before = screenshot();
    ASSERT_GT(before.width, 0u);
    EXPECT_NE(square(before, first), square(before, second)) << "the apples do not show";

    // Picked up with the left button, put down in the next slot.
    ASSERT_TRUE(clickAt(first + glm::ivec2(6, 6), [&] { return player->getCursorStack() == apples(6); }))
        << "nothing was picked up";
    EXPECT_TRUE(player->inventory().getStackInSlot(1).isEmpty());
    ASSERT_TRUE(clickAt(second + glm::ivec2(6, 6), [&] { return player->getCursorStack().isEmpty(); }))
        << "nothing was put down";
    EXPECT_TRUE(player->inventory().getStackInSlot(1).isEmpty());
    EXPECT_EQ(player->inventory().getStackInSlot(2), apples(6));
    ASSERT_TRUE(pointTo(away));
    letFadesSettle();
    const testutil::Pixels after = screenshot();
    ASSERT_GT(after.width, 0u);
    EXPECT_TRUE(square(after, second) == square(before, first)) << "the second slot does not show the apples";
    EXPECT_TRUE(square(after, first) == square(before, second)) << "the first slot does not show empty";

    // The first recipe's button makes it: its inputs go, its output comes.
    drawn = layout();
    std::optional<testutil::GuiRecorder::Text> make = drawn.findText(Font::generic, ">>");
    ASSERT_TRUE(make.has_value()) << "no recipe is offered";
    ASSERT_TRUE(clickAt(make->position + TextLayout::measure(Font::generic, ">>") / 2, [&] {
        return player->inventory().countItems(recipe.identity.output) == recipe.identity.output.getStackSize();
    })) << "the recipe was not made";
    for (const ItemStack& input : recipe.identity.inputs)
        if (!input.canMergeFrom(recipe.identity.output)) {
            EXPECT_EQ(player->inventory().countItems(input), 0);
        }
    EXPECT_EQ(player->inventory().getStackInSlot(2), apples(6));
}

} // namespace inventory_window_test

#include "support/client/EndX11Macros.h"
