// The in-game screen's escape menu: Escape opens and closes it, "Continue"
// closes it at the next frame, its pages, the leave button of a local and of
// a remote world, and leaving through the shutdown screen, from a local world
// and from a real connection.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Async.h"
#include "core/Log.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "gui/CategoryView.h"
#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "gui/Widget.h"
#include "render/Font.h"
#include "render/Material.h"
#include "entities/Player.h"
#include "screens/EscapeMenu.h"
#include "screens/SettingsPanel.h"
#include "screens/ShutdownDisplay.h"
#include "screens/WorldDisplay.h"
#include "support/EmptyWorld.h"
#include "support/SocketLink.h"
#include "support/TestUtil.h"
#include "support/client/BelowDisplay.h"
#include "support/client/ScreenTest.h"

namespace {

// Counts as a local world and only notes that it was closed, so a test can see the call without a
// save taking place. The plain EmptyWorld serves as the remote case.
class LocalEmptyWorld : public testutil::EmptyWorld {
public:
    bool isLocal() const override { return true; }
    void close() override { closed = true; }
    bool closed = false;
};

class EscapeMenuTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        // A function's static is initialised once per process, so the pool is not started again if
        // the suite is set up a second time.
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
    }
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
        // The selected page is kept outside the menu and survives it. Without this reset a test
        // would open on the page an earlier one chose, such as "Key bindings".
        RuntimeStateCache::get<CategoryView::State>(SettingsPanel::StateKey)->selected = 0;
        // Plain opaque images stand in for the icons: 8 x 8 pixels of four bytes make 256 bytes,
        // all 255. Each icon stays its own Material, which is what countDrawn tells them apart by.
        for (Material* icon : {&Material::exitIcon, &Material::disconnectIcon, &Material::achievementsTab,
                               &Material::progressionTree, &Material::statsIcon, &Material::keyBindings})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        Material::scancodePicker.setPixels(64, 36, std::vector<uint8_t>(64 * 36 * 4, 255));
        // Lies under the game in every test; coming back to it is how
        // leaveThroughTheShutdownScreen knows that the leaving is over.
        Display::navPush<testutil::BelowDisplay>();
    }
    void TearDown() override {
        // Queued background work is waited for first, so that it does not run on while the
        // settings and the screen are being reset.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        settings = Settings();
        ScreenTest::TearDown();
    }
    // Makes a player in the world if none is given; a connected world brings its own. The cast
    // needs no check, since the screen was pushed on the line before.
    std::shared_ptr<WorldDisplay> play(std::shared_ptr<World> world, std::shared_ptr<Player> player = nullptr) {
        if (!player) player = std::make_shared<Player>(*world, "main:player", 1);
        Display::navPush<WorldDisplay>(world, std::move(player));
        return std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
    }
    // Steps the current screen (and whatever `alongside` serves) until the
    // screen below the game is back, or 30 seconds pass; true when it is.
    bool leaveThroughTheShutdownScreen(const std::function<void()>& alongside = [] {}) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Ends on any change of screen, not just the right one; the type check after the loop then
        // decides. A timeout leaves the shutdown screen current and so gives false. The short
        // sleep leaves time to the threads the screen is waiting for.
        while (std::dynamic_pointer_cast<ShutdownDisplay>(Display::getCurrent()) &&
               std::chrono::steady_clock::now() < deadline) {
            alongside();
            Display::getCurrent()->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()) != nullptr;
    }
    void escape() { pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
    void draw() { drawCurrent(400, 560); } // tall enough for every key-binding row
    int countDrawn(const Material& material) {
        int count = 0;
        // Compares addresses, so a rectangle counts only if it was drawn with this very Material;
        // each match adds 1.
        for (const auto& rect : recorder.rects) count += rect.material == &material;
        return count;
    }

    // The order of these two matters: cwd is built from the path of dir, and as members are
    // destroyed in reverse, it is gone before the directory object is.
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
};

TEST_F(EscapeMenuTest, EscapeOpensAndClosesTheMenu) {
    auto game = play(std::make_shared<LocalEmptyWorld>());
    EXPECT_FALSE(game->isWidgetSet());
    escape();
    ASSERT_TRUE(game->isWidgetSet());
    EXPECT_TRUE(dynamic_cast<EscapeMenu*>(game->getWidget()));
    draw();
    EXPECT_TRUE(drew("Continue"));
    escape();
    EXPECT_FALSE(game->isWidgetSet());
    // Escape never leaves the game, with or without the menu.
    EXPECT_EQ(Display::getCurrent(), game);
}

TEST_F(EscapeMenuTest, ContinueClosesTheMenuAtTheNextFrame) {
    auto game = play(std::make_shared<LocalEmptyWorld>());
    escape();
    draw();
    ASSERT_TRUE(clickText("Continue"));
    EXPECT_TRUE(game->isWidgetSet()); // not from inside its own handler
    // One frame step is enough to carry out the close that the click asked for.
    game->fastUpdate();
    EXPECT_FALSE(game->isWidgetSet());
}

TEST_F(EscapeMenuTest, PagesInOrderWithTheSettingsAfterTheProgress) {
    auto world = std::make_shared<LocalEmptyWorld>();
    // Set before the menu opens, to 18000 ticks, so that the stats page has a time other than zero
    // to show.
    world->worldTime = 3600 * 5;
    auto game = play(world);
    escape();
    draw();
    // Below any row on the screen, so the first page passes at y = 0 too. Each later page must
    // then lie strictly lower than the one before it, which proves the order and not just the
    // presence.
    int y = -1;
    for (const char* page : {"Achievements", "Progression tree", "Stats", "Graphics", "Audio", "Miscellaneous",
                             "Key bindings"}) {
        auto text = recorder.findText(Font::generic, page);
        ASSERT_TRUE(text) << page;
        EXPECT_GT(text->position.y, y) << page;
        y = text->position.y;
    }
    EXPECT_TRUE(drew("Search..."));
    ASSERT_TRUE(clickText("Progression tree"));
    draw();
    // The tree's start node: the page shows the graph.
    bool startNode = false;
    for (const auto& rect : recorder.solids()) startNode = startNode || rect.color == Color::progressStartNode;
    EXPECT_TRUE(startNode);
    ASSERT_TRUE(clickText("Stats"));
    draw();
    EXPECT_TRUE(drew("Total world time:"));
    // The expected text comes from the same formatter, so the test checks which value is shown and
    // does not fix its format.
    EXPECT_TRUE(drew(formatTicks(world->worldTime)));
}

TEST_F(EscapeMenuTest, TheChosenPageComesBackAtTheNextOpening) {
    auto game = play(std::make_shared<LocalEmptyWorld>());
    escape();
    draw();
    ASSERT_TRUE(clickText("Key bindings"));
    // The first Escape closes the menu, the second opens it anew.
    escape();
    escape();
    draw();
    // Nothing was clicked since the reopening, and SetUp had selected page 0, so these pictures
    // can only come from the remembered choice.
    EXPECT_EQ(countDrawn(Material::scancodePicker), 16);
}

TEST_F(EscapeMenuTest, LeaveButtonOfALocalAndOfARemoteWorld) {
    const struct {
        std::shared_ptr<World> world;
        const char* caption;
        const Material* icon;
    } cases[] = {
        {std::make_shared<LocalEmptyWorld>(), "Save and quit", &Material::exitIcon},
        {std::make_shared<testutil::EmptyWorld>(), "Log out", &Material::disconnectIcon},
    };
    for (const auto& c : cases) {
        auto game = play(c.world);
        escape();
        draw();
        EXPECT_TRUE(drew(c.caption)) << c.caption;
        EXPECT_EQ(countDrawn(*c.icon), 1) << c.caption;
        // Takes the game off with its menu still open, so the next world starts again from the
        // screen below.
        Display::navPop();
    }
}

TEST_F(EscapeMenuTest, SaveAndQuitLeavesThroughTheShutdownScreen) {
    auto world = std::make_shared<LocalEmptyWorld>();
    play(world);
    escape();
    draw();
    ASSERT_TRUE(clickText("Save and quit"));
    // Both are checked right after the click, before the shutdown screen has made a single step:
    // leaving starts in the click itself.
    EXPECT_TRUE(world->isClosing());
    // Closed, so the final save is under way while the shutdown screen purges.
    EXPECT_TRUE(world->closed);
    ASSERT_TRUE(std::dynamic_pointer_cast<ShutdownDisplay>(Display::getCurrent()));
    EXPECT_TRUE(leaveThroughTheShutdownScreen());
    EXPECT_NE(logText().find("[INFO] Closing world..."), std::string::npos);
}

// "Log out" from a server: the log-out goes, the server closes the
// connection, and that normal end writes no error to the client's log.
TEST_F(EscapeMenuTest, LogOutFromAServerLeavesNoErrorInTheLog) {
    testutil::SocketLink link;
    // The player has to be the one the connection supplies, not one that play would make up.
    play(link.client, link.client->getOurPlayer());
    escape();
    draw();
    ASSERT_TRUE(clickText("Log out"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ShutdownDisplay>(Display::getCurrent()));
    // The test runs no server loop, so the server's queued commands are carried out here, on this
    // thread, before each step of the shutdown screen. That is how the server gets to act on the
    // log-out while the client waits.
    EXPECT_TRUE(leaveThroughTheShutdownScreen([&] { serverCommandQueue.processAllCommands(link.server.world); }));
    // Read once, after the leaving is over, so that both checks see the same text and an error
    // logged on the way out is included.
    const std::string log = logText();
    EXPECT_NE(log.find("[INFO] The server closed the connection after the log-out."), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

TEST_F(EscapeMenuTest, ClosingTheWindowInGameLeavesTheWorldToo) {
    auto world = std::make_shared<LocalEmptyWorld>();
    play(world);
    // Sent with the menu closed, so the leaving here does not depend on the menu's button.
    send(sdl::makeQuitEvent());
    EXPECT_TRUE(world->isClosing());
    EXPECT_TRUE(world->closed);
    EXPECT_TRUE(std::dynamic_pointer_cast<ShutdownDisplay>(Display::getCurrent()));
    // The base screen clears this flag on the same event. In game it must stay set, because the
    // shutdown screen still needs the loop to step it.
    EXPECT_TRUE(running);
}

} // namespace
