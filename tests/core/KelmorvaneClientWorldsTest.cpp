// The client's single-player worlds and settings in a real window, driven by
// X pointer and key events and checked in its screenshots: worlds created
// from the main menu, played, left, listed, renamed, cloned and trashed; and
// settings changed that are found again after a restart.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Version.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"
#include "support/client/ScreenLayout.h"
#include "support/client/WindowSystem.h"
#include "worldgen/FlatWorldType.h"
#include "worldgen/SurvivalWorldType.h"
#include "worldgen/WorldTypeRegistry.h"
// Last: it brings X11's macros.
#include "support/client/ClientWindow.h"

namespace {

namespace fs = std::filesystem;
using testutil::ClientProcess;
using testutil::ScreenLayout;
using testutil::ScreenRequest;
using testutil::Shot;
using testutil::ShownScreen;
using testutil::waitFor;
using testutil::XClient;

class KelmorvaneClientWorldsTest : public testutil::ClientWindowTest {
protected:
    // The pointer reaches every part of the client's window.
    KelmorvaneClientWorldsTest() : ClientWindowTest(1600, 800) {}

    // The world files' headers name the world types. The worlds opened are looked at only for their
    // sky: the fewest chunks round the player.
    void SetUp() override {
        ClientWindowTest::SetUp();
        writeClientSettings(Graphics::Cheap, 1);
        worldTypeRegistry.registerAllWorldTypes();
        layoutRegistries = testutil::keepLayoutRegistries();
    }
    void TearDown() override {
        layoutRegistries.reset();
        worldTypeRegistry.shutdown();
        ClientWindowTest::TearDown();
    }

    // The running client's window and the GUI size and scale of its screenshots.
    struct Session {
        XClient& x;
        Window window;
        glm::ivec2 gui{0, 0};
        int scale = GuiScale::largest;
        // The window pixel in the middle of the GUI pixel.
        glm::ivec2 toWindow(glm::ivec2 at) const { return at * scale + scale / 2; }
    };

    ScreenLayout layout(Session& s, ShownScreen screen, std::vector<std::string> steps = {},
                        const std::string& world = "") {
        return testutil::layoutOf(ScreenRequest{screen, dir.path().string(), world, std::move(steps)}, s.gui);
    }
    Shot shoot(Session& s) {
        std::optional<Shot> shot = screenshot(s.x, s.window);
        if (!shot) {
            ADD_FAILURE() << "no screenshot\n" << output();
            return Shot{Bitmap(glm::uvec2(4, 4))};
        }
        s.gui = shot->guiSize();
        s.scale = shot->scale();
        return std::move(*shot);
    }
    // Screenshots until one shows every text of the layout's list.
    std::optional<Shot> waitUntilShown(Session& s, const std::function<ScreenLayout()>& expected,
                                       const std::vector<std::string>& texts) {
        std::optional<Shot> last;
        bool found = waitFor([&] {
            last = shoot(s);
            ScreenLayout now = expected();
            for (const std::string& text : texts) {
                auto where = now.find(text);
                if (!where || !last->showsText(*where)) return false;
            }
            return true;
        });
        if (!found) return std::nullopt;
        return last;
    }
    void expectShows(const Shot& shot, const ScreenLayout& layout, const std::string& text) {
        auto where = layout.find(text);
        ASSERT_TRUE(where) << "the layout has no '" << text << "'";
        auto [ink, rest] = shot.textMatch(*where);
        EXPECT_TRUE(shot.showsText(*where)) << "'" << text << "' at " << where->position.x << "," << where->position.y
                                            << ": ink " << ink << ", rest " << rest;
    }
    // Clicks there, then parks the mouse in the window's corner, where no
    // tool tip or cursor covers what the next screenshot checks.
    void click(Session& s, glm::ivec2 gui, unsigned int button = Button1) {
        glm::ivec2 at = s.toWindow(gui);
        s.x.moveMouse(s.window, at.x, at.y);
        s.x.click(s.window, at.x, at.y, button);
        s.x.moveMouse(s.window, 1, 1);
    }
    void clickText(Session& s, const ScreenLayout& layout, const std::string& text, unsigned int button = Button1) {
        auto where = layout.find(text);
        ASSERT_TRUE(where) << "the layout has no '" << text << "'";
        click(s, where->position + where->size / 2, button);
    }
    void clickIcon(Session& s, const ScreenLayout& layout, const std::string& material) {
        auto where = layout.findIcon(material);
        ASSERT_TRUE(where) << "the layout has no icon " << material;
        click(s, where->position + where->size / 2);
    }
    // Turns the wheel 20 steps towards the user over the text: a list
    // scrolls to its end.
    void scrollDown(Session& s, const ScreenLayout& layout, const std::string& text) {
        auto where = layout.find(text);
        ASSERT_TRUE(where) << text;
        glm::ivec2 at = s.toWindow(where->position + where->size / 2);
        s.x.moveMouse(s.window, at.x, at.y);
        for (int i = 0; i < 20; ++i) s.x.click(s.window, at.x, at.y, Button5);
        s.x.moveMouse(s.window, 1, 1);
    }
    // Presses the slider showing the caption and drags it past its left end.
    void dragToTheLeftEnd(Session& s, const ScreenLayout& layout, const std::string& caption) {
        auto where = layout.find(caption);
        ASSERT_TRUE(where) << caption;
        glm::ivec2 at = s.toWindow(where->position + where->size / 2);
        s.x.moveMouse(s.window, at.x, at.y);
        s.x.sendButton(s.window, at.x, at.y, Button1, true);
        s.x.moveMouse(s.window, 0, at.y);
        s.x.sendButton(s.window, 0, at.y, Button1, false);
    }
    WorldIndex headerOf(const std::string& name) {
        WorldIndex index;
        AtomicDataStore store;
        EXPECT_TRUE(waitFor([&] { return store.open(dir.file("worlds/" + name + ".kelmorvane")); })) << name;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(store.read("windex.dat", bytes)) << name;
        std::string error;
        EXPECT_NE(index.deserialize(bytes.data(), bytes.size(), error, false), 0u) << error;
        return index;
    }
    std::string settingsFile() { return testutil::readFile(dir.file("kelmorvane-client.conf")); }

    // The layouts' registries (the blocks; the world types are the test's), filed once for all of its layouts.
    std::shared_ptr<void> layoutRegistries;
};

// A world of this build as the developer tool makes it, with enough stored
// data that copying it takes a few frames.
void writeBigWorld(const std::string& path) {
    testutil::HeaderFields fields;
    fields.typeID = "main:survival";
    fields.settings = {1, 2, 3, 4, 5, 6, 7, 8};
    fields.avatar = 4;
    std::map<std::string, std::vector<uint8_t>> entries;
    // Random, so that no compression shrinks it: SplitMix64, eight bytes a draw in a few operations, as
    // this test code is built with the sanitizers.
    uint64_t state = 7;
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> bytes(32u << 20);
        for (size_t at = 0; at < bytes.size(); at += 8) {
            uint64_t word = (state += 0x9e3779b97f4a7c15u);
            word = (word ^ (word >> 30)) * 0xbf58476d1ce4e5b9u;
            word = (word ^ (word >> 27)) * 0x94d049bb133111ebu;
            word ^= word >> 31;
            std::memcpy(bytes.data() + at, &word, 8);
        }
        entries["filler/" + std::to_string(k)] = std::move(bytes);
    }
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(testutil::writeWorldFile(path, fields, std::move(entries)));
}

TEST_F(KelmorvaneClientWorldsTest, WorldsAreCreatedPlayedListedRenamedClonedAndTrashed) {
    writeBigWorld(dir.file("worlds/big.kelmorvane"));
    const std::string dataHome = dir.file("data");
    const char* savedDataHome = std::getenv("XDG_DATA_HOME");
    const std::string restoreDataHome = savedDataHome ? savedDataHome : "";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ClientProcess client(xvfb.display(), dir.path().string());
    if (savedDataHome) setenv("XDG_DATA_HOME", restoreDataHome.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    Session s{x, window};
    shoot(s);

    // Main menu -> Single-player: the list with the world already there.
    clickText(s, layout(s, ShownScreen::MainMenu), "Single-player");
    Shot shot = shoot(s);
    ScreenLayout list = layout(s, ShownScreen::WorldList);
    expectShows(shot, list, "Select world");
    expectShows(shot, list, "big");

    // A survival world with a seed: name, the advanced page, the seed.
    clickIcon(s, list, "create");
    shot = shoot(s);
    ScreenLayout creation = layout(s, ShownScreen::WorldCreation);
    expectShows(shot, creation, "Create world");
    expectShows(shot, creation, "World name:");
    x.typeText(window, "hills");
    shoot(s);
    clickIcon(s, layout(s, ShownScreen::WorldCreation, {"type:hills"}), "worldAdvanced");
    shot = shoot(s);
    ScreenLayout advanced = layout(s, ShownScreen::WorldCreation, {"type:hills", "@worldAdvanced"});
    expectShows(shot, advanced, "World seed:");
    auto seedLabel = advanced.find("World seed:");
    ASSERT_TRUE(seedLabel);
    click(s, {s.gui.x / 2, seedLabel->position.y + 12}); // the field
    shoot(s); // a frame with the field focused turns the text input on
    for (int i = 0; i < 24; ++i) x.pressKey(window, XK_Right); // to the end of the random seed
    for (int i = 0; i < 24; ++i) x.pressKey(window, XK_BackSpace);
    x.typeText(window, "424242");
    clickText(s, advanced, "Create");
    // The world opens: the in-game screen in place of the form.
    shot = shoot(s);
    {
        // The in-game screen shows its world: the morning sky while no chunk is in view (above
        // the crosshair in the middle).
        const glm::ivec3 middle = shot.at(s.gui.x * 2, s.gui.y);
        EXPECT_TRUE(middle.b > middle.r && middle.b > middle.g && middle.b > 60)
            << "the in-game screen shows no sky: " << middle.r << ", " << middle.g << ", " << middle.b;
    }
    // Escape: the escape menu; leaving goes back to the list, which shows the world.
    x.pressKey(window, XK_Escape);
    shot = shoot(s);
    ScreenLayout menu = layout(s, ShownScreen::EscapeMenu);
    expectShows(shot, menu, "Continue");
    expectShows(shot, menu, "Save and quit");
    clickText(s, menu, "Save and quit");
    ASSERT_TRUE(waitFor([&] { return logHas("Closing world..."); })) << output();
    ASSERT_TRUE(waitUntilShown(s, [&] { return layout(s, ShownScreen::WorldList); }, {"hills", "Survival"}))
        << output();
    // The game held its world file open while it ran; left, the file holds the header written.
    {
        WorldIndex index = headerOf("hills");
        EXPECT_EQ(index.getGameVersion(), Version::ofThisBuild);
        EXPECT_EQ(index.getWorldTypeLabel(), "Survival");
        std::string error;
        auto settings = std::dynamic_pointer_cast<SurvivalWorldType::Settings>(index.loadWorldTypeSettings(error));
        ASSERT_TRUE(settings) << error;
        EXPECT_EQ(settings->getSeed(), 424242u);
    }

    // A flat world: the type chosen on the advanced page.
    list = layout(s, ShownScreen::WorldList);
    clickIcon(s, list, "create");
    shoot(s);
    x.typeText(window, "plain");
    shoot(s);
    clickIcon(s, layout(s, ShownScreen::WorldCreation, {"type:plain"}), "worldAdvanced");
    shoot(s);
    clickText(s, layout(s, ShownScreen::WorldCreation, {"type:plain", "@worldAdvanced"}), "Survival");
    shot = shoot(s);
    ScreenLayout types = layout(s, ShownScreen::WorldCreation, {"type:plain", "@worldAdvanced", "Survival"});
    expectShows(shot, types, "Flat");
    clickText(s, types, "Flat");
    shot = shoot(s);
    ScreenLayout flat = layout(s, ShownScreen::WorldCreation, {"type:plain", "@worldAdvanced", "Survival", "Flat"});
    expectShows(shot, flat, "Theme code:");
    clickText(s, flat, "Create");
    shoot(s);
    x.pressKey(window, XK_Escape);
    shoot(s);
    clickText(s, menu, "Save and quit");
    std::optional<Shot> listed =
        waitUntilShown(s, [&] { return layout(s, ShownScreen::WorldList); }, {"plain", "Flat", "hills", "Survival"});
    ASSERT_TRUE(listed) << output();
    EXPECT_EQ(headerOf("plain").getWorldTypeLabel(), "Flat");

    // Rename in place: right click, "Rename...", the field, Return.
    list = layout(s, ShownScreen::WorldList);
    clickText(s, list, "plain", Button3);
    shot = shoot(s);
    ScreenLayout context = layout(s, ShownScreen::WorldList, {"right:plain"});
    expectShows(shot, context, "Rename...");
    clickText(s, context, "Rename...");
    shoot(s);
    x.typeText(window, "flatland");
    x.pressKey(window, XK_Return);
    ASSERT_TRUE(waitUntilShown(s, [&] { return layout(s, ShownScreen::WorldList); }, {"flatland", "Flat"}))
        << output();
    EXPECT_FALSE(fs::exists(dir.file("worlds/plain.kelmorvane")));
    EXPECT_TRUE(fs::exists(dir.file("worlds/flatland.kelmorvane")));

    // Clone the big world: the form, its progress bar, the message, the list.
    list = layout(s, ShownScreen::WorldList);
    clickText(s, list, "big");
    clickIcon(s, list, "clone");
    shot = shoot(s);
    // The form is taller than the window: its title and buttons lie beyond
    // the edges (Return in the name field clones as the button does).
    ScreenLayout cloning = layout(s, ShownScreen::WorldCloning, {}, "big");
    expectShows(shot, cloning, "Existing world:");
    expectShows(shot, cloning, "Name for the copy:");
    x.typeText(window, "bigcopy");
    x.pressKey(window, XK_Return);
    // Screenshots until the progress screen or the message shows: on a loaded machine the key and the
    // screenshot request can reach the client in one pass, before the new screen has drawn; on a fast
    // one the copy can end before any screenshot catches it. The bar is checked when it is caught.
    ScreenLayout progress = layout(s, ShownScreen::CloneProgress);
    ScreenLayout message = layout(s, ShownScreen::ClonedMessage);
    auto caption = progress.find("Cloning world...");
    auto success = message.find("World cloned successfully.");
    ASSERT_TRUE(caption && success);
    bool progressShown = false, messageShown = false;
    ASSERT_TRUE(waitFor([&] {
        shot = shoot(s);
        progressShown = shot.showsText(*caption);
        messageShown = shot.showsText(*success);
        return progressShown || messageShown;
    })) << "neither the progress screen nor the message\n"
        << output();
    if (progressShown) {
        // The bar under the caption: its background and what is filled.
        std::optional<ScreenLayout::Box> bar;
        for (const ScreenLayout::Box& box : progress.solids)
            if (box.size == glm::ivec2(150, 4)) bar = box;
        ASSERT_TRUE(bar);
        const int inBar = shot.count(bar->position, bar->size, {0.0063f, 0.0063f, 0.0063f, 1}) +
                          shot.count(bar->position, bar->size, {0.0707f, 1, 0.0707f, 1});
        EXPECT_GT(inBar, 150 * s.scale * 4 * s.scale * 9 / 10) << "the progress bar";
    }
    std::optional<Shot> cloned = waitUntilShown(s, [&] { return layout(s, ShownScreen::ClonedMessage); },
                                                {"Cloned", "World cloned successfully."});
    ASSERT_TRUE(cloned) << output();
    clickText(s, layout(s, ShownScreen::ClonedMessage), "OK");
    ASSERT_TRUE(waitUntilShown(s, [&] { return layout(s, ShownScreen::WorldList); }, {"bigcopy", "big"}))
        << output();
    EXPECT_EQ(static_cast<int>(headerOf("bigcopy").getAvatar()), 4);
    EXPECT_NE(headerOf("bigcopy").getID(), headerOf("big").getID());

    // Trash a world: the confirmation, then the file goes to the trash.
    list = layout(s, ShownScreen::WorldList);
    clickText(s, list, "hills");
    clickIcon(s, list, "trash");
    shot = shoot(s);
    ScreenLayout trashing = layout(s, ShownScreen::WorldTrashing, {}, "hills");
    expectShows(shot, trashing, "Move to trash?");
    expectShows(shot, trashing, "Do you want to move the world 'hills' to the trash?");
    clickText(s, trashing, "Move to trash");
    ASSERT_TRUE(waitFor([&] { return !fs::exists(dir.file("worlds/hills.kelmorvane")); }));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/hills.kelmorvane"));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/info/hills.kelmorvane.trashinfo"));
    shot = shoot(s);
    list = layout(s, ShownScreen::WorldList);
    EXPECT_FALSE(list.find("hills"));
    expectShows(shot, list, "flatland");

    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    expectCleanValidatedLog();
}

TEST_F(KelmorvaneClientWorldsTest, SettingsChangedAreFoundAgainAfterARestart) {
    // The menus draw no world: the client's own graphics settings, whose shadows the test switches off.
    writeClientSettings(Graphics::Defaults);
    {
        ClientProcess client(xvfb.display(), dir.path().string());
        XClient x(xvfb.display());
        Window window = 0;
        WAIT_FOR_MAIN_MENU(x, window);
        Session s{x, window};
        shoot(s);
        clickText(s, layout(s, ShownScreen::MainMenu), "Settings");
        Shot shot = shoot(s);
        ScreenLayout graphics = layout(s, ShownScreen::Settings);
        expectShows(shot, graphics, "Field of view:");
        expectShows(shot, graphics, "70");
        // Graphics: the field of view to its left end, shadows off (the
        // last row, below the page's view).
        dragToTheLeftEnd(s, graphics, "70");
        scrollDown(s, graphics, "Field of view:");
        shoot(s);
        graphics = layout(s, ShownScreen::Settings, {"scroll:Field of view:"});
        auto shadows = graphics.find("Shadows:");
        ASSERT_TRUE(shadows);
        std::optional<ScreenLayout::Icon> shadowSwitch;
        for (const auto& icon : graphics.icons)
            if (icon.material == "switchUI" && icon.position.y <= shadows->position.y + 7 &&
                icon.position.y + icon.size.y >= shadows->position.y)
                shadowSwitch = icon;
        ASSERT_TRUE(shadowSwitch);
        click(s, shadowSwitch->position + glm::ivec2(3, 3));
        ASSERT_TRUE(waitFor([&] { return settingsFile().find("\nshadows=off\n") != std::string::npos; }));
        EXPECT_NE(settingsFile().find("\nfov=30\n"), std::string::npos);
        // Audio: the master volume to its left end.
        clickText(s, graphics, "Audio");
        shoot(s);
        ScreenLayout audio = layout(s, ShownScreen::Settings, {"Audio"});
        dragToTheLeftEnd(s, audio, "100%");
        ASSERT_TRUE(waitFor([&] { return settingsFile().find("\nmasterVolume=0\n") != std::string::npos; }));
        // Key bindings: jump to J.
        clickText(s, graphics, "Key bindings");
        shoot(s);
        ScreenLayout keys = layout(s, ShownScreen::Settings, {"Key bindings"});
        auto jump = keys.find("Jump:");
        ASSERT_TRUE(jump);
        std::optional<ScreenLayout::Icon> picker;
        for (const auto& icon : keys.icons)
            if (icon.material == "scancodePicker" && icon.position.y <= jump->position.y + 7 &&
                icon.position.y + icon.size.y >= jump->position.y)
                picker = icon;
        ASSERT_TRUE(picker);
        click(s, picker->position + glm::ivec2(5, 5));
        x.pressKey(window, XK_j);
        ASSERT_TRUE(waitFor([&] { return settingsFile().find("jump:13;") != std::string::npos; })) << settingsFile();
        shot = shoot(s);
        expectShows(shot, layout(s, ShownScreen::Settings, {"Key bindings"}), "J");
        clickText(s, keys, "Back");
        shoot(s);
        x.requestClose(window);
        EXPECT_EQ(client.waitForExit(), 0) << output();
        expectCleanValidatedLog();
    }
    // The next start reads them back and shows them.
    ClientProcess client(xvfb.display(), dir.path().string());
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    Session s{x, window};
    shoot(s);
    clickText(s, layout(s, ShownScreen::MainMenu), "Settings");
    Shot shot = shoot(s);
    ScreenLayout graphics = layout(s, ShownScreen::Settings);
    expectShows(shot, graphics, "30");
    EXPECT_FALSE(graphics.find("70"));
    clickText(s, graphics, "Audio");
    shot = shoot(s);
    expectShows(shot, layout(s, ShownScreen::Settings, {"Audio"}), "0%");
    clickText(s, graphics, "Key bindings");
    shot = shoot(s);
    ScreenLayout keys = layout(s, ShownScreen::Settings, {"Key bindings"});
    expectShows(shot, keys, "J");
    EXPECT_NE(settingsFile().find("\nshadows=off\n"), std::string::npos);
    x.requestClose(window);
    EXPECT_EQ(client.waitForExit(), 0) << output();
    expectCleanValidatedLog();
}

} // namespace

#include "support/client/EndX11Macros.h"
