// The client program in a real window: Xvfb as the display, Mesa's software
// Vulkan driver as the device, OpenAL's null backend as the sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/TestUtil.h"
#include "support/client/ScreenLayout.h"
#include "support/client/WindowSystem.h"
// Last: it brings X11's macros.
#include "support/client/ClientWindow.h"

namespace {

using testutil::ClientAssets;
using testutil::ClientProcess;
using testutil::Shot;
using testutil::waitFor;
using testutil::XClient;

class KelmorvaneClientWindowTest : public testutil::ClientWindowTest {};

class KelmorvaneClientScreensTest : public KelmorvaneClientWindowTest {
protected:
    // The layouts' registries, filed once for all of the test's layouts.
    std::shared_ptr<void> layoutRegistries = testutil::keepLayoutRegistries();

    // Clicks the middle of a text the layout shows; the mouse stays there.
    // Returns its GUI position. The move, the click and a screenshot's key
    // after them reach the client in the order sent, on one connection.
    glm::ivec2 clickOn(XClient& x, Window window, const testutil::ScreenLayout::Text& text) {
        glm::ivec2 gui = text.position + text.size / 2;
        // The client's window is 1600 × 800.
        const int scale = GuiScale::forWindow({1600, 800});
        glm::ivec2 at = gui * scale + scale / 2;
        x.moveMouse(window, at.x, at.y);
        x.click(window, at.x, at.y);
        return gui;
    }
    // The main menu as the screenshot shows it: the logo, the version and a button.
    void expectMainMenu(const Shot& shot) {
        testutil::ScreenLayout menu = testutil::layoutOf(testutil::ShownScreen::MainMenu, shot.guiSize());
        ASSERT_TRUE(menu.logo);
        EXPECT_GT(shot.match(*menu.logo), 0.9);
        auto version = menu.find("0.0.35");
        ASSERT_TRUE(version);
        EXPECT_GT(shot.count(version->position, version->size, version->color), 16);
        auto credits = menu.find("Credits");
        ASSERT_TRUE(credits);
        EXPECT_GT(shot.count(credits->position, credits->size, {1, 1, 1, 1}), 16); // the caption
        auto face = menu.solidAround(credits->position);
        ASSERT_TRUE(face);
        // The face's left edge, beside the icon and the caption.
        EXPECT_GT(shot.count(face->position + glm::ivec2(1, 1), {1, face->size.y - 2}, face->color), 16);
    }
};

// One client shows its window, runs its loop, opens the credits from the main menu and returns, and ends
// on SIGTERM.
TEST_F(KelmorvaneClientScreensTest, MainMenuOpensCreditsAndReturnsThenEndsOnSigterm) {
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    Window window = 0;
    // The loading screen draws frames and hands over to the main menu.
    WAIT_FOR_MAIN_MENU(x, window);
    // Many frames of the main menu under the validation layer (each costs a
    // whole-window copy through the X server, so not hundreds).
    EXPECT_GE(x.countFrames(window, 60), 60) << output();
    // The loading screen's summary with its counts, logged once.
    for (const char* line : {"  Load time:             ", "  Blocks:                ", "  World types:           "})
        EXPECT_TRUE(logHas(line)) << line;
    // The atlas palette reached the GPU: at least the air voxel.
    EXPECT_FALSE(logHas("  Voxels in palette:     0\n")) << output();
    EXPECT_TRUE(logHas("  Voxels in palette:     ")) << output();
    // The buttons' faces took their colours at their first frame, sixty frames ago.

    std::optional<Shot> menuShot = screenshot(x, window);
    ASSERT_TRUE(menuShot) << output();
    expectMainMenu(*menuShot);

    testutil::ScreenLayout menu = testutil::layoutOf(testutil::ShownScreen::MainMenu, menuShot->guiSize());
    glm::ivec2 mouse = clickOn(x, window, *menu.find("Credits"));
    std::optional<Shot> creditsShot = screenshot(x, window);
    ASSERT_TRUE(creditsShot) << output();
    // The screen opened under the still mouse draws the cursor where the mouse is.
    EXPECT_GT(creditsShot->match(testutil::cursorAt(mouse)), 0.9);
    testutil::ScreenLayout credits = testutil::layoutOf(testutil::ShownScreen::Credits, creditsShot->guiSize());
    auto title = credits.find("Credits & Acknowledgements");
    ASSERT_TRUE(title);
    EXPECT_GT(creditsShot->count(title->position, title->size, {1, 1, 1, 1}), 16);
    auto back = credits.find("Back");
    ASSERT_TRUE(back);
    EXPECT_GT(creditsShot->count(back->position, back->size, {1, 1, 1, 1}), 16);

    mouse = clickOn(x, window, *back);
    std::optional<Shot> again = screenshot(x, window);
    ASSERT_TRUE(again) << output();
    expectMainMenu(*again);
    EXPECT_GT(again->match(testutil::cursorAt(mouse)), 0.9);

    client.terminate();
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("[INFO] Build version: 0.0.35"));
    // The screenshots taken on F10 are in the folder.
    EXPECT_TRUE(logHas("Screenshot saved to 'screenshots/screenshot-"));
    EXPECT_FALSE(std::filesystem::is_empty(dir.path() / "screenshots"));
    expectCleanValidatedLog();
}

// Started from a folder without assets and without KELMORVANE_ASSETS_DIR, as
// a user starts an installed program: the tree beside the program's folder.
// Closing the window on the main menu ends the game.
TEST_F(KelmorvaneClientWindowTest, StartedElsewhereFindsTheAssetsBesideTheProgramAndEndsWhenClosed) {
    ASSERT_FALSE(std::filesystem::exists(dir.path() / "assets"));
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::Unnamed);
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    const std::string text = log(), marker = "Assets directory: ";
    const size_t at = text.find(marker);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string used = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
    const std::filesystem::path beside =
        std::filesystem::path(testutil::binPath("kelmorvane")).parent_path() / ".." / "assets";
    std::error_code error;
    EXPECT_TRUE(std::filesystem::path(used).is_absolute()) << used;
    EXPECT_TRUE(std::filesystem::equivalent(used, beside, error)) << used;
    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("Selected 'quit' from main menu!"));
    EXPECT_TRUE(logHas("[INFO] Build version: 0.0.35"));
    expectCleanValidatedLog();
}

// The client stopped at a moment of its start-up or loading, by the signals a
// user sends or by closing the window, ends as after the main menu: exit
// code 0, nothing reported, the sanitizers silent.
struct StopWhileLoading {
    const char* name;
    // The log line after which the client is stopped; empty: once the window shows.
    const char* after;
    int signal; // 0: the window is closed
};

void PrintTo(const StopWhileLoading& stop, std::ostream* out) { *out << stop.name; }

class KelmorvaneClientStopWhileLoadingTest : public KelmorvaneClientWindowTest,
                                             public ::testing::WithParamInterface<StopWhileLoading> {};

TEST_P(KelmorvaneClientStopWhileLoadingTest, EndsWithZero) {
    const StopWhileLoading& stop = GetParam();
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    ASSERT_TRUE(x.isOpen());
    Window window = 0;
    if (*stop.after) {
        ASSERT_TRUE(waitFor([&] { return logHas(stop.after); })) << output();
    }
    if (!*stop.after || stop.signal == 0) {
        ASSERT_TRUE(waitFor([&] { return (window = x.findViewableWindow(testutil::clientWindowTitle)) != 0; })) << output();
    }
    if (stop.signal) client.sendSignal(stop.signal);
    else x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    std::string text = wholeOutput();
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
        EXPECT_EQ(text.find(report), std::string::npos) << text;
    std::istringstream lines(log());
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("] [WARN] [Vulkan]"), std::string::npos) << line;
        EXPECT_EQ(line.find("] [ERROR] "), std::string::npos) << line;
        EXPECT_EQ(line.find("] [CRASH] "), std::string::npos) << line;
    }
}

const StopWhileLoading stopsWhileLoading[] = {
    {"SigtermAtStartUp", "Build version: ", SIGTERM},
    {"SigtermWhenTheWindowShows", "", SIGTERM},
    {"CtrlCDuringTheImages", "Loading material 'ironIngot' ...", SIGINT},
    {"SigtermDuringTheSounds", "Loading sound 'fire' ...", SIGTERM},
    {"WindowClosedDuringTheSounds", "Loading sound 'rockBreak' ...", 0},
    {"SigtermDuringTheBlocks", "Loading font 'counter'...", SIGTERM},
};

INSTANTIATE_TEST_SUITE_P(Moments, KelmorvaneClientStopWhileLoadingTest, ::testing::ValuesIn(stopsWhileLoading),
                         [](const ::testing::TestParamInfo<StopWhileLoading>& info) { return info.param.name; });

TEST(KelmorvaneClientNoDisplayTest, RunReturnsOne) {
    testutil::TempDir dir;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testutil::ProcessResult result = testutil::runProgram("kelmorvane", {}, dir.path().string());
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(testutil::readFile(dir.file("kelmorvane-client.log")).find("Build version: 0.0.35"), std::string::npos);
}

} // namespace

#include "support/client/EndX11Macros.h"
