// The settings screen and its panel: the pages and rows, every change
// written to the settings file at once, key bindings with their reset, and
// the page index shared with the escape menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/KelmorvaneSession.h"
#include "core/Settings.h"
#include "gui/CategoryView.h"
#include "gui/RuntimeStateCache.h"
#include "platform/Sdl.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/SettingsDisplay.h"
#include "screens/SettingsPanel.h"
#include "support/TestUtil.h"
#include "support/client/BelowDisplay.h"
#include "support/client/ScreenTest.h"

namespace {

// SDL's dummy video driver gives the key pickers a keyboard layout.
class SettingsDisplayTest : public testutil::ScreenTest {
protected:
    // Runs once for the whole suite, not per test. The video driver stays up across the tests, and
    // the teardown below undoes the steps in reverse, ending SDL before the base class cleans up.
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        // Must come before the video start, because SDL chooses its driver there; the last
        // argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl::initVideo()) << sdl::getError();
    }
    static void TearDownTestSuite() {
        sdl::quit();
        ScreenTest::TearDownTestSuite();
    }
    // Settings, the state cache and the materials are global, so each test puts them back to a
    // known start rather than relying on what ran before it.
    void SetUp() override {
        ScreenTest::SetUp();
        settings = Settings();
        // Matches the "client" in the file name that savedFile() reads.
        settings.sessionType = "client";
        // The selected page lives in the cache, not in the screen, so it outlasts a closed screen;
        // without this a test could open on the page an earlier one chose.
        RuntimeStateCache::get<CategoryView::State>(SettingsPanel::StateKey)->selected = 0;
        for (Material* icon : {&Material::graphicsSettings, &Material::audioSettings, &Material::screwdriver,
                               &Material::keyBindings, &Material::reset, &Material::settings, &Material::tempCelsius,
                               &Material::tempFahrenheit, &Material::tempKelvin})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        // Pixel data is four bytes per pixel, so the buffer must be width * height * 4 long: 81 *
        // 16 * 4 = 5184 bytes here.
        Material::switchUI.setPixels(81, 16, std::vector<uint8_t>(81 * 16 * 4, 255));
        Material::scancodePicker.setPixels(64, 36, std::vector<uint8_t>(64 * 36 * 4, 255));
        // Gives the settings screen something to return to when it is left through Back.
        Display::navPush<testutil::BelowDisplay>();
    }
    // The key binding test ends with developer mode on, which would add rows to the pages of later
    // tests.
    void TearDown() override {
        envVars.devMode = false;
        settings = Settings();
        ScreenTest::TearDown();
    }
    // Draws at once because the text and rectangle lookups read the recorder, which has nothing of
    // the new screen until it is drawn.
    void open() {
        Display::navPush<SettingsDisplay>();
        draw();
    }
    // Tall enough to show every row of a page.
    void draw() { drawCurrent(400, 520); }
    // The path lies in the temporary directory, which is also the working directory while a test
    // runs, so no real settings file is touched.
    std::string savedFile() { return testutil::readFile(dir.file("kelmorvane-client.conf")); }
    void showPage(const std::string& title) {
        ASSERT_TRUE(clickText(title));
        draw();
    }
    // The rectangles of the material drawn on the row of the caption.
    std::vector<testutil::GuiRecorder::Rect> onRowOf(const std::string& caption, const Material& material) {
        // Stays empty when the caption was not drawn, so callers assert the size before they take
        // the first element.
        std::vector<testutil::GuiRecorder::Rect> found;
        auto label = recorder.findText(Font::generic, caption);
        if (!label) return found;
        // A rectangle counts when its height overlaps the caption's first 7 units; x is ignored.
        // With a caption at y = 100, a rectangle 16 high matches when its top is from 84 to 107.
        for (const auto& rect : recorder.rects)
            if (rect.material == &material && rect.position.y <= label->position.y + 7 &&
                rect.position.y + rect.size.y >= label->position.y)
                found.push_back(rect);
        return found;
    }
    // Presses the slider showing the caption and drags it past its left end.
    void dragToTheLeftEnd(const std::string& caption) {
        // The caption here is the value the slider shows, such as "70", not the name of its row.
        // It must be in the last drawn frame.
        auto text = recorder.findText(Font::generic, caption);
        ASSERT_TRUE(text) << caption;
        // Mouse events use coordinates four times those of the recorder: text at (50, 20) gives a
        // pointer at (200, 88), the extra 2 putting it inside the text.
        send(sdl::makeMouseMotionEvent(text->position.x * 4, (text->position.y + 2) * 4));
        send(sdl::makeMouseButtonEvent(true, 1));
        // x = 0 is the window's edge, so the slider ends at its minimum wherever it starts.
        send(sdl::makeMouseMotionEvent(0, (text->position.y + 2) * 4));
        send(sdl::makeMouseButtonEvent(false, 1));
    }
    int countDrawn(const Material& material) {
        int count = 0;
        for (const auto& rect : recorder.rects) count += rect.material == &material;
        return count;
    }

    // Declared before cwd, so the directory exists before it is entered and is destroyed only
    // after the ScopedCwd is gone.
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
};

TEST_F(SettingsDisplayTest, PagesAndTheirRowsInOrder) {
    open();
    EXPECT_TRUE(drew("Settings"));
    int y = -1;
    for (const char* page : {"Graphics", "Audio", "Miscellaneous", "Key bindings"}) {
        auto text = recorder.findText(Font::generic, page);
        ASSERT_TRUE(text) << page;
        EXPECT_GT(text->position.y, y) << page;
        y = text->position.y;
    }
    // Starts over, since the rows are ordered among themselves and the first may be higher than
    // the last page title.
    y = -1;
    for (const char* caption : {"Horizontal viewing distance:", "Vertical viewing distance:", "Field of view:",
                                "Camera sensitivity:", "God ray samples:", "Game resolution:", "Fancy reflections:",
                                "Particle effects:", "Anti-aliasing (FXAA):", "Ambient occlusion:", "Shadows:"}) {
        auto text = recorder.findText(Font::generic, caption);
        ASSERT_TRUE(text) << caption;
        EXPECT_GT(text->position.y, y) << caption;
        y = text->position.y;
    }
    for (const char* value : {"16 chunks", "70", "10", "40", "100%"}) EXPECT_TRUE(drew(value)) << value;
    EXPECT_EQ(countDrawn(Material::switchUI), 5);
    showPage("Audio");
    EXPECT_TRUE(drew("Master volume:"));
    EXPECT_TRUE(drew("100%"));
    showPage("Miscellaneous");
    EXPECT_TRUE(drew("Temperature scale:"));
    for (Material* icon : {&Material::tempCelsius, &Material::tempFahrenheit, &Material::tempKelvin})
        EXPECT_EQ(countDrawn(*icon), 1);
    ASSERT_TRUE(clickText("Back"));
    EXPECT_TRUE(std::dynamic_pointer_cast<testutil::BelowDisplay>(Display::getCurrent()));
}

TEST_F(SettingsDisplayTest, KeyBindingRowsByDeveloperMode) {
    for (bool developer : {false, true}) {
        envVars.devMode = developer;
        open();
        showPage("Key bindings");
        // Developer mode adds three rows, each with one picker and one reset button: 16 + 3 = 19.
        EXPECT_EQ(countDrawn(Material::scancodePicker), developer ? 19 : 16);
        EXPECT_EQ(countDrawn(Material::reset), developer ? 19 : 16);
        EXPECT_TRUE(drew("Walk forward:"));
        EXPECT_TRUE(drew("Open server moderation panel:"));
        EXPECT_EQ(drew("Show the debug popup:"), developer);
        // Closes the screen so that the next round opens a fresh one under the other mode.
        Display::navPop();
    }
}

// A slider writes its setting on the press and on every move, and the
// file is rewritten each time.
TEST_F(SettingsDisplayTest, SlidersAndSwitchesWriteAndSaveAtOnce) {
    open();
    dragToTheLeftEnd("70");
    EXPECT_EQ(settings.fov, 30);
    // The line breaks on both sides match the whole line, so neither "fov=300" nor a longer key
    // ending in "fov" would pass.
    EXPECT_NE(savedFile().find("\nfov=30\n"), std::string::npos);
    // The recorder still holds the frame from before the drag; the next lookup needs the current
    // one.
    draw();
    dragToTheLeftEnd("100%");
    EXPECT_EQ(settings.framebufferResolution, 1); // never 0
    draw();
    dragToTheLeftEnd("40");
    EXPECT_EQ(settings.godRaySamples, 0);
    EXPECT_NE(savedFile().find("\ngodRaySamples=0\n"), std::string::npos);

    draw();
    std::vector<testutil::GuiRecorder::Rect> shadows = onRowOf("Shadows:", Material::switchUI);
    ASSERT_EQ(shadows.size(), 1u);
    clickAt(shadows[0].position + glm::ivec2(3, 3));
    EXPECT_FALSE(settings.shadows);
    EXPECT_NE(savedFile().find("\nshadows=off\n"), std::string::npos);
}

TEST_F(SettingsDisplayTest, KeysAreBoundEscapeCancelsAndResetRestoresOneAction) {
    // Moves jump off Space first, so the check after the key press cannot pass on an unchanged
    // binding.
    settings.keyBindings.setActionScancode("jump", SDL_SCANCODE_X);
    open();
    showPage("Key bindings");
    // Jump's picker, then a released key: Space, taken from nobody now.
    std::vector<testutil::GuiRecorder::Rect> picker = onRowOf("Jump:", Material::scancodePicker);
    ASSERT_EQ(picker.size(), 1u);
    clickAt(picker[0].position + glm::ivec2(5, 5));
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_SPACE, SDLK_SPACE));
    send(sdl::makeKeyEvent(false, SDL_SCANCODE_SPACE, SDLK_SPACE));
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("jump"), SDL_SCANCODE_SPACE);
    // The file stores scancodes as numbers: 44 is SDL's Space, and the 26 checked further down is
    // W.
    EXPECT_NE(savedFile().find("jump:44;"), std::string::npos);
    draw();
    EXPECT_TRUE(drew("Space"));
    // Escape leaves the binding and ends the capture.
    clickAt(picker[0].position + glm::ivec2(5, 5));
    pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("jump"), SDL_SCANCODE_SPACE);
    // With the focus gone, later keys no longer reach the picker.
    EXPECT_EQ(Widget::focused, nullptr);
    // Walk forward bound elsewhere, then reset: only it goes back to W.
    settings.keyBindings.setActionScancode("forward", SDL_SCANCODE_UP);
    draw();
    std::vector<testutil::GuiRecorder::Rect> reset = onRowOf("Walk forward:", Material::reset);
    ASSERT_EQ(reset.size(), 1u);
    clickAt(reset[0].position + glm::ivec2(2, 2));
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("forward"), SDL_SCANCODE_W);
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("jump"), SDL_SCANCODE_SPACE);
    EXPECT_NE(savedFile().find("forward:26;"), std::string::npos);
}

// The escape menu keeps seven pages under the same key: a choice among its
// last ones shows the settings screen's last page.
TEST_F(SettingsDisplayTest, AnIndexFromTheEscapeMenuShowsTheLastPage) {
    // Set after SetUp() has stored 0 and before the screen opens. The settings screen has four
    // pages, 0 to 3, so 6 has to end up as 3, the key bindings, recognised by their 16 pickers.
    RuntimeStateCache::get<CategoryView::State>(SettingsPanel::StateKey)->selected = 6;
    open();
    EXPECT_EQ(countDrawn(Material::scancodePicker), 16);
}

} // namespace
