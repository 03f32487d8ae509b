// Key-binding fields: the key's name, the sheet cell by state, binding the
// next released key (saved at once) and Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Settings.h"
#include "gui/widgets/ScancodePicker.h"
#include "platform/Sdl.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/TestUtil.h"
#include "support/client/GuiTest.h"

namespace {

// SDL's dummy video driver gives the keyboard its default layout, which
// names keys.
class ScancodePickerTest : public testutil::GuiTest {
protected:
    // Runs once for the suite. The driver variable has to be set before initVideo, because SDL
    // reads it while it starts the video subsystem.
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl::initVideo()) << sdl::getError();
    }
    // Undoes the set-up in reverse: SDL stops before the base class cleans up.
    static void TearDownTestSuite() {
        sdl::quit();
        GuiTest::TearDownTestSuite();
    }
    // The settings are global, so each test starts from fresh ones; otherwise the Space binding
    // made in one test would still hold in the next. The session type matches the "client" in the
    // file name that savedFile() reads.
    void SetUp() override {
        GuiTest::SetUp();
        settings = Settings();
        settings.sessionType = "client";
    }
    void TearDown() override {
        settings = Settings();
        GuiTest::TearDown();
    }
    std::string savedFile() { return testutil::readFile(dir.file("kelmorvane-client.conf")); }

    // The member order matters: cwd needs dir's path when it is built, and it is destroyed before
    // dir. Settings saved under a relative name therefore land in this test's own directory.
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
};

TEST_F(ScancodePickerTest, ShowsTheBoundKeyAndItsStateCell) {
    // Three cells of 64 x 12 stacked in one sheet, hence 36 rows; the cases below expect them to
    // start at rows 0, 12 and 24.
    Material::scancodePicker.setPixels(64, 36, std::vector<uint8_t>(64 * 36 * 4, 255));
    ScancodePicker picker("forward");
    EXPECT_EQ(picker.getMinSize(), glm::ivec2(64, 12));
    struct Case {
        const char* what;
        bool hovered, focused;
        int row;
    } cases[] = {{"idle", false, false, 0}, {"hovered", true, false, 12}, {"focused", true, true, 24}};
    for (const Case& c : cases) {
        picker.onMouseMoved(c.hovered ? glm::ivec2(3, 3) : glm::ivec2(-1, -1));
        // Focus is set directly, without a click. The focused case is hovered as well, so row 24
        // shows that focus wins over hovering.
        Widget::focused = c.focused ? &picker : nullptr;
        drawRoot(picker, {64, 12});
        ASSERT_FALSE(recorder.rects.empty());
        EXPECT_EQ(recorder.rects[0].material, &Material::scancodePicker) << c.what;
        EXPECT_EQ(recorder.rects[0].texPosition, glm::ivec2(0, c.row)) << c.what;
        auto name = recorder.findText(Font::generic, "W"); // forward is W by default
        ASSERT_TRUE(name) << c.what;
        // The name is centred with integer division: (64 - 3) / 2 is 30 for a "W" 3 pixels wide.
        EXPECT_EQ(name->position, glm::ivec2((64 - 3) / 2, 2));
    }
    // An action without a binding may draw either no text or an empty one; both pass.
    ScancodePicker unbound("noSuchAction");
    drawRoot(unbound, {64, 12});
    EXPECT_TRUE(recorder.texts(Font::generic).empty() || recorder.texts(Font::generic)[0].text.empty());
}

TEST_F(ScancodePickerTest, BindsTheNextReleasedKeyAndSaves) {
    ScancodePicker forward("forward"), jump("jump");
    drawRoot(forward, {64, 12});
    clickAt(forward, {5, 5});
    ASSERT_EQ(Widget::focused, &forward);
    // Presses are ignored; the release binds. Space is jump's key: it moves.
    forward.onKeyDown(KeySpace);
    // 26 is SDL's scancode for W, so the key press has left the default in place.
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("forward"), 26);
    forward.onKeyUp(KeySpace);
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("forward"), SDL_SCANCODE_SPACE);
    // A key serves one action at a time: giving Space to forward leaves jump with no binding at
    // all.
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("jump"), std::nullopt);
    EXPECT_EQ(Widget::focused, nullptr);
    // The file stores the scancode, not the key code or the name: 44 is SDL_SCANCODE_SPACE.
    EXPECT_NE(savedFile().find("forward:44;"), std::string::npos) << savedFile();
    EXPECT_EQ(forward.getShownName(), "Space");
    // Neither picker was drawn after the change, so getShownName() follows the current bindings
    // without a redraw.
    EXPECT_EQ(jump.getShownName(), "");
}

TEST_F(ScancodePickerTest, EscapeEndsTheCaptureWithoutAChange) {
    ScancodePicker forward("forward");
    drawRoot(forward, {64, 12});
    clickAt(forward, {5, 5});
    // Escape arrives through the same release handler that binds keys, so it has to be told apart
    // there or it would become forward's key.
    forward.onKeyUp(KeyEscape);
    EXPECT_EQ(Widget::focused, nullptr);
    EXPECT_EQ(settings.keyBindings.getScancodeForAction("forward"), 26);
    EXPECT_EQ(savedFile(), "");
}

} // namespace
