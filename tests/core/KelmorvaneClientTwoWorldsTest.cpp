// Two survival worlds played one after the other in one run of the client,
// in its real window under the Vulkan validation layer, driven by X key and
// pointer events: the player walks and turns while the chunks stream in and
// the voxel tree's node buffer grows again and again, leaves through the
// escape menu and opens the second world from the world list. The validation
// layer says nothing and the client ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestUtil.h"
#include "support/ToolWorld.h"
#include "support/client/ScreenLayout.h"
#include "support/client/WindowSystem.h"
#include "worldgen/WorldTypeRegistry.h"
// Last: it brings X11's macros.
#include "support/client/ClientWindow.h"

namespace client_two_worlds_test {

using testutil::ClientAssets;
using testutil::ClientProcess;
using testutil::ScreenLayout;
using testutil::Shot;
using testutil::ShownScreen;
using testutil::waitFor;
using testutil::XClient;

constexpr int windowWidth = 1600, windowHeight = 800;
constexpr int middleX = windowWidth / 2, middleY = windowHeight / 2;
// The node buffer each world must grow to: eight times its first size (262144 nodes), in as many
// growths as the chunks arriving between two frames take (one growth may double it more than once).
constexpr uint64_t grownNodes = 2097152;

class KelmorvaneClientTwoWorldsTest : public testutil::ClientWindowTest {
protected:
    KelmorvaneClientTwoWorldsTest() : ClientWindowTest(windowWidth, windowHeight) {}

    // Every pass of the game's picture, as the client's defaults have it, at
    // a quarter of the window's size (400 x 200); eight chunks round, which
    // fill the tree's first buffer several times over (three do not fill it).
    void SetUp() override {
        ClientWindowTest::SetUp();
        writeClientSettings(Graphics::Defaults, 8);
        worldTypeRegistry.registerAllWorldTypes();
        layoutRegistries = testutil::keepLayoutRegistries();
        std::filesystem::create_directories(dir.path() / "worlds");
        ASSERT_EQ(testutil::toolWorld(dir.path() / "worlds", "first.kelmorvane", {"main:survival", "42"}), 0);
        ASSERT_EQ(testutil::toolWorld(dir.path() / "worlds", "second.kelmorvane", {"main:survival", "43"}), 0);
    }
    void TearDown() override {
        layoutRegistries.reset();
        worldTypeRegistry.shutdown();
        ClientWindowTest::TearDown();
    }

    size_t countInLog(const std::string& text) {
        const std::string whole = log();
        size_t count = 0;
        for (size_t at = 0; (at = whole.find(text, at)) != std::string::npos; at += text.size()) ++count;
        return count;
    }
    // The node buffer's growths the log reports after its first `skip` bytes, and the largest size.
    struct Growths {
        size_t count = 0;
        uint64_t largest = 0;
    };
    Growths growthsAfter(size_t skip) {
        const std::string marker = "The voxel tree's node buffer grew to ";
        const std::string whole = log();
        Growths found;
        for (size_t at = whole.find(marker, skip); at != std::string::npos; at = whole.find(marker, at + 1)) {
            ++found.count;
            found.largest = std::max<uint64_t>(found.largest, std::stoull(whole.substr(at + marker.size(), 12)));
        }
        return found;
    }

    // Walks forward and turns, a few seconds at a time, until the tree (of
    // the world opened last) has grown to grownNodes; false when it has not
    // within the wait.
    bool walkAndTurnUntilTheTreeGrew(XClient& x, Window window) {
        const size_t opened = log().rfind("Loading world '");
        int step = 0;
        const bool grown = waitFor([&] {
            x.sendKey(window, XK_w, true);
            x.moveMouse(window, middleX + (step % 4 < 2 ? 150 : -150), middleY);
            x.countFrames(window, 3, std::chrono::seconds(20));
            x.sendKey(window, XK_w, false);
            ++step;
            return growthsAfter(opened).largest >= grownNodes;
        });
        x.countFrames(window, 2, std::chrono::seconds(20));
        const Growths growths = growthsAfter(opened);
        EXPECT_GE(growths.count, 2u) << "the buffer grew to " << growths.largest << " nodes at once";
        return grown;
    }

    ScreenLayout layout(ShownScreen screen, glm::ivec2 gui) {
        return testutil::layoutOf(testutil::ScreenRequest{screen, dir.path().string(), "", {}}, gui);
    }
    // Clicks the middle of the text where the layout draws it, `clicks` times.
    void clickText(XClient& x, Window window, const Shot& shot, ShownScreen screen, const std::string& text,
                   int clicks = 1) {
        auto where = layout(screen, shot.guiSize()).find(text);
        ASSERT_TRUE(where) << "the layout has no '" << text << "'";
        const int scale = shot.scale();
        const glm::ivec2 at = (where->position + where->size / 2) * scale + scale / 2;
        x.moveMouse(window, at.x, at.y);
        for (int k = 0; k < clicks; ++k) x.click(window, at.x, at.y);
        x.moveMouse(window, 1, 1);
    }
    // Screenshots until one shows the text where the layout of the screen has it.
    std::optional<Shot> waitUntilShown(XClient& x, Window window, ShownScreen screen, const std::string& text) {
        std::optional<Shot> shot;
        const bool shown = waitFor([&] {
            shot = screenshot(x, window);
            if (!shot) return false;
            auto where = layout(screen, shot->guiSize()).find(text);
            return where && shot->showsText(*where);
        });
        if (!shown) return std::nullopt;
        return shot;
    }

    std::shared_ptr<void> layoutRegistries;
};

TEST_F(KelmorvaneClientTwoWorldsTest, TwoSurvivalWorldsInOneRunLeaveTheValidationLayerSilent) {
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::FromEnvironment,
                         {"--singleplayer", "worlds/first.kelmorvane"}, {{"SDL_MOUSE_RELATIVE_MODE_WARP", "1"}});
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    ASSERT_TRUE(waitFor([&] { return countInLog("Loading world '") == 1; })) << output();
    EXPECT_TRUE(walkAndTurnUntilTheTreeGrew(x, window)) << output();

    // Escape, "Save and quit": the world is saved and the main menu is back.
    x.pressKey(window, XK_Escape);
    std::optional<Shot> shot = waitUntilShown(x, window, ShownScreen::EscapeMenu, "Save and quit");
    ASSERT_TRUE(shot) << output();
    clickText(x, window, *shot, ShownScreen::EscapeMenu, "Save and quit");
    ASSERT_TRUE(waitFor([&] { return logHas("Closing world..."); })) << output();
    shot = waitUntilShown(x, window, ShownScreen::MainMenu, "Single-player");
    ASSERT_TRUE(shot) << output();

    // The second world from the list: a double click on its name.
    clickText(x, window, *shot, ShownScreen::MainMenu, "Single-player");
    shot = waitUntilShown(x, window, ShownScreen::WorldList, "second");
    ASSERT_TRUE(shot) << output();
    clickText(x, window, *shot, ShownScreen::WorldList, "second", 2);
    ASSERT_TRUE(waitFor([&] { return countInLog("Loading world '") == 2; })) << output();
    x.moveMouse(window, middleX, middleY);
    EXPECT_TRUE(walkAndTurnUntilTheTreeGrew(x, window)) << output();

    client.terminate();
    EXPECT_EQ(client.waitForExit(), 0) << output();
    expectCleanValidatedLog();
}

} // namespace client_two_worlds_test

#include "support/client/EndX11Macros.h"
