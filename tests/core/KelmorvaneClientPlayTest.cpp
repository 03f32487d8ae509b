// Playing a single-player world in the client's real window, driven by X key,
// pointer and button events: the player walks, turns, digs a block and
// places one from the inventory, chats and leaves; what the window shows is
// checked in screenshots (the hot bar, the crosshair, the chat), and what
// the world keeps is read back from its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/ChatColor.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "items/ItemRegistry.h"
#include "net/SinglePlayerWorld.h"
#include "support/ChunkWait.h"
#include "support/TestUtil.h"
#include "support/ToolWorld.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "support/client/WindowSystem.h"
#include "worldgen/WorldTypeRegistry.h"
// Last: it brings X11's macros.
#include "support/client/ClientWindow.h"

namespace client_play_test {

using testutil::ClientAssets;
using testutil::ClientProcess;
using testutil::Shot;
using testutil::waitFor;
using testutil::XClient;
using Position = World::Position;

// The window's size in window pixels and its middle.
constexpr int windowWidth = 1600, windowHeight = 800;
constexpr int middleX = windowWidth / 2, middleY = windowHeight / 2;

class KelmorvaneClientPlayTest : public testutil::ClientWindowTest {
protected:
    KelmorvaneClientPlayTest() : ClientWindowTest(windowWidth, windowHeight) {}

    void SetUp() override {
        ClientWindowTest::SetUp();
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        Log::init(dir.file("test.log"));
        worldTypeRegistry.registerAllWorldTypes();
        itemRegistry.registerAllItems();
    }
    void TearDown() override {
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        itemRegistry.shutdown();
        worldTypeRegistry.shutdown();
        ClientWindowTest::TearDown();
    }

    // Three layers of sand over stone; the player stands at the origin,
    // facing north, with ten stone blocks in its first hot-bar slot. Made
    // once per process; each case plays a copy.
    void makeWorld() {
        static std::unique_ptr<testutil::TempDir> made;
        if (!made) {
            auto folder = std::make_unique<testutil::TempDir>();
            const std::string path = folder->file("play.kelmorvane");
            ASSERT_EQ(testutil::toolWorld(folder->path(), "play.kelmorvane", {"main:flat", "main:sand*3", "main:stone"}),
                      0);
            SinglePlayerWorld world(path);
            ASSERT_EQ(world.getFatalError(), "");
            std::shared_ptr<Player> player = world.getThePlayer();
            player->teleport(fixed3(fixed(0.5f), fixed(0.5f), fixed(0)));
            player->inventory().setStackInSlot(0, blockRegistry.getBlockByName("main:stone").toItemStack(10));
            world.update();
            player.reset(); // its view holds the chunks around it
            testutil::closeAndPurge(world);
            made = std::move(folder);
        }
        std::filesystem::create_directories(dir.path() / "worlds");
        std::error_code error;
        ASSERT_TRUE(std::filesystem::copy_file(made->path() / "play.kelmorvane", worldPath(), error)) << error.message();
    }
    std::string worldPath() { return dir.file("worlds/play.kelmorvane"); }

    // The block catalogue, which the world's generator and hot bar name.
    testutil::ScopedBlockNames blocks{{}};

    // The world as its file holds it.
    struct Kept {
        fixed3 position{fixed(0), fixed(0), fixed(0)};
        float yaw = 0, pitch = 0;
        int stones = 0;
        // Cells near the player that differ from the generated ground.
        std::map<std::tuple<int, int, int>, std::string> changed;
    };
    Kept readBack() {
        Kept kept;
        SinglePlayerWorld world(worldPath());
        EXPECT_EQ(world.getFatalError(), "");
        if (!world.getFatalError().empty()) return kept;
        std::shared_ptr<Player> player = world.getThePlayer();
        kept.position = player->getPosition();
        kept.yaw = player->getYaw();
        kept.pitch = player->getPitch();
        kept.stones = player->inventory().getStackInSlot(0).getStackSize();
        player.reset();
        {
            std::vector<ChunkHandle> handles;
            for (int x = -16; x < 16; x += 16)
                for (int y = -16; y < 48; y += 16)
                    for (int z = -16; z < 16; z += 16) handles.push_back(world.requestChunk(Position(x, y, z)));
            for (ChunkHandle& handle : handles) EXPECT_TRUE(testutil::awaitReady(std::shared_ptr<Chunk>(handle)));
            for (int x = -16; x < 16; ++x)
                for (int y = -16; y < 48; ++y)
                    for (int z = -8; z < 8; ++z) {
                        const std::string name = world.getBlockAt(Position(x, y, z))->getName();
                        const std::string ground = z >= 0 ? "main:air" : z >= -3 ? "main:sand" : "main:stone";
                        if (name != ground) kept.changed[{x, y, z}] = name;
                    }
        }
        testutil::closeAndPurge(world);
        return kept;
    }

    // The colours of the GUI pixels of the crosshair's square, for a failure's message.
    static std::string middleOf(const Shot& shot) {
        std::ostringstream text;
        const glm::ivec2 gui = shot.guiSize();
        for (int y = gui.y / 2 - 2; y <= gui.y / 2 + 2; ++y) {
            for (int x = gui.x / 2 - 2; x <= gui.x / 2 + 2; ++x) {
                glm::ivec3 c = shot.at(x * shot.scale() + 1, y * shot.scale() + 1);
                text << c.r << "," << c.g << "," << c.b << " ";
            }
            text << "\n";
        }
        return text.str();
    }
    // The lowest and the highest channel of the GUI pixel.
    static glm::ivec2 rangeAt(const Shot& shot, glm::ivec2 gui) {
        glm::ivec3 c = shot.at(gui.x * shot.scale() + 1, gui.y * shot.scale() + 1);
        return {std::min({c.r, c.g, c.b}), std::max({c.r, c.g, c.b})};
    }
    // The largest channel difference of two pixels.
    static int colourDistance(const Shot& shot, glm::ivec2 a, glm::ivec2 b) {
        const int s = shot.scale();
        const glm::ivec3 p = shot.at(a.x * s + 1, a.y * s + 1), q = shot.at(b.x * s + 1, b.y * s + 1);
        return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
    // The crosshair's light cross in the middle over the world: its arm
    // pixels within `low` to `high` on every channel, its corners showing the
    // world, unlike the arms.
    static bool showsCrosshair(const Shot& shot, int low, int high) {
        const glm::ivec2 middle = shot.guiSize() / 2;
        // Its lower half may lie under the mouse cursor of an open panel.
        for (glm::ivec2 arm : {glm::ivec2(0, -2), glm::ivec2(0, -1), glm::ivec2(-2, 0), glm::ivec2(-1, 0)}) {
            glm::ivec2 range = rangeAt(shot, middle + arm);
            if (range.x < low || range.y > high) return false;
        }
        for (glm::ivec2 corner : {glm::ivec2(-2, -2), glm::ivec2(2, -2)})
            if (colourDistance(shot, middle + corner, middle + glm::ivec2(0, -2)) < 30) return false;
        return true;
    }
    std::optional<Shot> shoot(XClient& x, Window window) {
        std::optional<Shot> shot = screenshot(x, window);
        EXPECT_TRUE(shot) << output();
        return shot;
    }
    // The sand a few blocks ahead fills the bottom of the view, left and right of the middle; before
    // its chunks are drawn the sky is there.
    static bool showsGround(const Shot& shot) {
        const glm::ivec2 size(shot.image.getSize());
        for (int k = 1; k < 8; ++k) {
            const glm::ivec3 c = shot.at(size.x * (4 + k) / 16, size.y * 7 / 8);
            if (c.r < c.b + 20) return false;
        }
        return true;
    }
    // Screenshots until the ground around the player shows (its chunks load and are drawn while the
    // game runs); the last one.
    std::optional<Shot> shootOnceTheGroundShows(XClient& x, Window window) {
        std::optional<Shot> shot;
        const bool shown = waitFor([&] {
            shot = shoot(x, window);
            return shot && showsGround(*shot);
        });
        EXPECT_TRUE(shown) << (shot ? middleOf(*shot) : std::string("no screenshot")) << output();
        if (!shown) return std::nullopt;
        return shot;
    }
    // A pointer move of (dx, dy) from the middle; returns once the client
    // has taken it, putting the pointer back in the middle.
    void turn(XClient& x, Window window, int dx, int dy) {
        x.moveMouse(window, middleX + dx, middleY + dy);
        if (dx == 0 && dy == 0) {
            x.countFrames(window, 3);
            return;
        }
        EXPECT_TRUE(waitFor([&] { return x.pointer(window) == glm::ivec2(middleX, middleY); }))
            << "the pointer stays at " << x.pointer(window).x << ", " << x.pointer(window).y;
    }
    // The Vulkan validation layer was on and said nothing; no error is
    // logged (an unknown command typed is the player's mistake, not one).
    void expectValidatedLog() {
        std::string text = log();
        EXPECT_NE(text.find("[INFO] Enabling Vulkan validation layers."), std::string::npos);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.find("] [WARN] [Vulkan]"), std::string::npos) << line;
            EXPECT_EQ(line.find("] [ERROR] "), std::string::npos) << line;
        }
    }
};

TEST_F(KelmorvaneClientPlayTest, WalkTurnDigPlaceChatAndLeave) {
    makeWorld();
    ASSERT_FALSE(HasFatalFailure());
    // The pointer turns the view through ordinary motion events: SDL puts it
    // back in the middle after each one.
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::FromEnvironment,
                         {"--singleplayer", "worlds/play.kelmorvane"}, {{"SDL_MOUSE_RELATIVE_MODE_WARP", "1"}});
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    ASSERT_TRUE(waitFor([&] { return logHas("Loading world '"); })) << output();

    // The hot bar at the left edge, its first slot selected; the crosshair
    // in the middle.
    std::optional<Shot> shot = shootOnceTheGroundShows(x, window);
    ASSERT_TRUE(shot);
    const glm::ivec2 gui = shot->guiSize();
    // The first slot holds the stack placed below: its 8 x 8 icon covers the
    // middle of the selected background, its count "10" a little of the
    // background's bottom beside the icon.
    const int windowPixels = shot->scale() * shot->scale();
    const int selected = shot->count({4, 0}, {12, gui.y}, Color::selection);
    EXPECT_LE(selected, (12 * 12 - 8 * 8) * windowPixels);
    EXPECT_GE(selected, (12 * 12 - 8 * 8 - 20) * windowPixels);
    EXPECT_GE(shot->count({4, 0}, {12, gui.y}, Color::widgetBackground), 8 * 12 * 12 * windowPixels);
    EXPECT_TRUE(showsCrosshair(*shot, 200, 255)) << middleOf(*shot);

    // Forward for a second and at least three frames: a key pressed and let
    // go within one frame is never seen held, and a frame runs from one to
    // sixteen world steps, so a loaded machine that draws a frame in seconds
    // still walks the player a few blocks.
    x.sendKey(window, XK_w, true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    x.countFrames(window, 3);
    x.sendKey(window, XK_w, false);
    x.countFrames(window, 3);

    // Turn right by 0.6 and look down by 0.6 (0.001 per pixel at the default
    // sensitivity), then dig the ground ahead.
    turn(x, window, 0, 0);
    for (int k = 0; k < 3; ++k) turn(x, window, 200, 0);
    for (int k = 0; k < 2; ++k) turn(x, window, 0, 300);
    // Held for three seconds and at least three frames: sand takes thirty
    // world steps by hand.
    x.sendButton(window, middleX, middleY, Button1, true);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    x.countFrames(window, 3);
    x.sendButton(window, middleX, middleY, Button1, false);
    x.countFrames(window, 3);

    // Further right, and a stone from the hot bar onto the ground there.
    for (int k = 0; k < 2; ++k) turn(x, window, 200, 0);
    x.click(window, middleX, middleY, Button3);
    x.countFrames(window, 3);

    // The chat: the overlay dims the game; the line sent is run as a command
    // and its echo and answer show over the game.
    x.pressKey(window, XK_t);
    x.countFrames(window, 3);
    x.typeText(window, "hello");
    shot = shoot(x, window);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(showsCrosshair(*shot, 120, 215)) << middleOf(*shot);
    x.pressKey(window, XK_Return);
    // The host answers within its own steps: screenshots until the echo and the answer show.
    const glm::ivec2 chatLines{20, gui.y - 52 - 30};
    int echoed = 0, answered = 0;
    EXPECT_TRUE(waitFor([&] {
        shot = shoot(x, window);
        if (!shot) return false;
        echoed = shot->count(chatLines, {175, 30}, glm::vec4(ChatColor::cmdEcho, 1));
        answered = shot->count(chatLines, {175, 30}, glm::vec4(ChatColor::error, 1));
        return echoed > 0 && answered > 0;
    })) << "echo " << echoed << ", answer " << answered;
    ASSERT_TRUE(shot);
    EXPECT_TRUE(showsCrosshair(*shot, 200, 255)) << middleOf(*shot);

    // F4 hides the crosshair and the hot bar.
    x.pressKey(window, XK_F4);
    x.countFrames(window, 3);
    shot = shoot(x, window);
    ASSERT_TRUE(shot);
    // Where the cross's upper arm was, the world as beside it.
    EXPECT_LE(colourDistance(*shot, gui / 2 + glm::ivec2(0, -2), gui / 2 + glm::ivec2(-2, -2)), 12) << middleOf(*shot);
    EXPECT_EQ(shot->count({4, 0}, {12, gui.y}, Color::selection), 0);

    // Closing the window leaves the world through the shutdown screen to
    // the main menu; closing it there ends the game. (A close request may
    // find the window gone with the game: X's error about it is ignored.)
    XSetErrorHandler([](XlibDisplay*, XErrorEvent*) { return 0; });
    x.requestClose(window);
    ASSERT_TRUE(waitFor([&] { return logHas("Closing world..."); })) << output();
    // Two frames between requests; a window that went with the game draws none, so at most seconds.
    ASSERT_TRUE(waitFor([&] {
        x.requestClose(window);
        x.countFrames(window, 2, std::chrono::seconds(10));
        return logHas("Selected 'quit' from main menu!");
    })) << output();
    EXPECT_EQ(client.waitForExit(), 0) << output();
    expectValidatedLog();
    EXPECT_TRUE(logHas("Unknown command `hello'")) << log();

    // Read back: the player moved north and turned; the ground dug ahead of
    // it is air, one stone stands on the ground and the hot bar has one less.
    Kept kept = readBack();
    EXPECT_GT(double(kept.position.y), 1.5);
    EXPECT_NEAR(double(kept.position.x), 0.5, 0.5);
    // Five moves of 0.2 to the right; the platform may take the first move
    // after the pointer was caught as its starting point.
    EXPECT_GE(kept.yaw, 0.75f);
    EXPECT_LE(kept.yaw, 1.05f);
    EXPECT_NEAR(kept.pitch, 0.6f, 0.05f);
    EXPECT_EQ(kept.stones, 9);
    int dug = 0, placed = 0;
    for (const auto& [cell, name] : kept.changed) {
        const int z = std::get<2>(cell);
        if (z < 0 && name == "main:air") ++dug;
        else if (z == 0 && name == "main:stone") ++placed;
        else ADD_FAILURE() << name << " at " << std::get<0>(cell) << "," << std::get<1>(cell) << "," << z;
    }
    EXPECT_GE(dug, 1) << "the player stood at " << double(kept.position.x) << ", " << double(kept.position.y) << ", "
                      << double(kept.position.z);
    EXPECT_EQ(placed, 1);
}

// With the client's own graphics settings, every pass of the game's picture
// on, the ground and the sky are drawn and the validation layer says nothing.
// SIGTERM in the game leaves it as closing the window does: the world is
// saved before the client ends.
TEST_F(KelmorvaneClientPlayTest, AllPassesDrawTheWorldAndSigtermInTheGameSavesIt) {
    writeClientSettings(Graphics::Defaults);
    makeWorld();
    ASSERT_FALSE(HasFatalFailure());
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::FromEnvironment,
                         {"--singleplayer", "worlds/play.kelmorvane"});
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    ASSERT_TRUE(waitFor([&] { return logHas("Loading world '"); })) << output();
    // The settings file the client rewrote holds its defaults for every pass.
    const Settings defaults;
    const std::string written = testutil::readFile(dir.file("kelmorvane-client.conf"));
    ASSERT_GT(defaults.godRaySamples, 0);
    ASSERT_TRUE(defaults.fxaa && defaults.ambientOcclusion && defaults.shadows && defaults.particleEffects);
    for (const std::string& line : {"\ngodRaySamples=" + std::to_string(defaults.godRaySamples) + "\n",
                                   std::string("\nfxaa=on\n"), std::string("\nambientOcclusion=on\n"),
                                   std::string("\nshadows=on\n"), std::string("\nparticleEffects=on\n")})
        EXPECT_NE(written.find(line), std::string::npos) << line << written;
    std::optional<Shot> shot = shootOnceTheGroundShows(x, window);
    ASSERT_TRUE(shot);
    // The sky above the horizon, over the middle.
    const glm::ivec3 sky = shot->at(static_cast<int>(shot->image.getSize().x) / 2, 8);
    EXPECT_TRUE(sky.b > sky.r && sky.b > sky.g && sky.b > 60) << sky.r << ", " << sky.g << ", " << sky.b;
    // Forward for a second and at least three frames, as in the walk above.
    x.sendKey(window, XK_w, true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    x.countFrames(window, 3);
    client.terminate();
    EXPECT_EQ(client.waitForExit(), 0) << output();
    EXPECT_TRUE(logHas("Closing world..."));
    expectCleanValidatedLog();
    Kept kept = readBack();
    EXPECT_GT(double(kept.position.y), 1.5);
}

} // namespace client_play_test

#include "support/client/EndX11Macros.h"
