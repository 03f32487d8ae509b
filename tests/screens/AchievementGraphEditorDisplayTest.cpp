// The achievement graph editor: its save button reports where the layout
// went or that it did not, and the title marks unsaved changes; and the
// client program (Xvfb, lavapipe, the validation layer on) driven through X
// as a developer drives it: a node dragged by the pointer, the layout saved
// by the save button and compared with the compiled-in layout moved by the
// drag, and the quit button.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/widgets/Button.h"
#include "progression/AchievementGraph.h"
#include "screens/AchievementGraphEditorDisplay.h"
#include "support/BuildPaths.h"
#include "support/LogCapture.h"
#include "support/ScopedMilestones.h"
#include "support/TestUtil.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"
// Last: it brings X11's macros. X11 names a type Font, as the engine names
// its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace achievement_graph_editor_display_test {

using testutil::ClientAssets;
using testutil::ClientProcess;
using testutil::waitFor;
using testutil::XClient;

class AchievementGraphEditorSaveTest : public testutil::GuiTest {
protected:
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};
    testutil::ScopedMilestones milestones;
};

TEST_F(AchievementGraphEditorSaveTest, TheSaveButtonReportsASavedAndAFailedWrite) {
    std::filesystem::create_directory("sub");
    const struct {
        const char* path;
        bool saved;
    } cases[] = {{"layout.h", true}, {"sub/layout.h", true}, {"missing/layout.h", false}, {"../layout.h", false}};
    for (const auto& c : cases) {
        testutil::LogCapture log;
        AchievementGraph::graphDirty = true;
        AchievementGraphEditorDisplay editor(c.path);
        Widget& root = *editor.getWidget();
        drawRoot(root, {300, 200});
        EXPECT_TRUE(testutil::hasLabel(root, "*ACHIEVEMENT GRAPH EDITOR*")) << c.path;
        Button* save = nullptr;
        for (Button* button : testutil::widgetsOf<Button>(root))
            if (button->getToolTip() == "Save") save = button;
        ASSERT_TRUE(save);
        clickAt(root, testutil::middleOf(*save));
        const std::string path = c.path;
        EXPECT_EQ(log.with("Saved the achievement graph layout to '" + path + "'").size(), c.saved ? 1u : 0u) << path;
        EXPECT_EQ(log.with("Could not save the achievement graph layout to '" + path + "'").size(), c.saved ? 0u : 1u)
            << path;
        EXPECT_EQ(std::filesystem::exists(path), c.saved) << path;
        EXPECT_TRUE(testutil::hasLabel(root, c.saved ? "ACHIEVEMENT GRAPH EDITOR" : "*ACHIEVEMENT GRAPH EDITOR*"))
            << path;
    }
}

class AchievementGraphEditorDisplayTest : public testutil::ClientWindowTest {
protected:
    // The screen as large as the window, so that the pointer reaches all of it.
    AchievementGraphEditorDisplayTest() : ClientWindowTest(1600, 800) {}

    // The window pixel in the middle of the GUI pixel, at the scale of the client's 1600 × 800 window.
    static glm::ivec2 toWindow(glm::ivec2 gui) {
        const int scale = GuiScale::forWindow({1600, 800});
        return gui * scale + scale / 2;
    }
    // The pointer to the GUI pixel, then a frame drawn.
    static void pointTo(XClient& x, Window window, glm::ivec2 gui) {
        const glm::ivec2 at = toWindow(gui);
        x.moveMouse(window, at.x, at.y);
        x.countFrames(window, 2);
    }
    static void clickAt(XClient& x, Window window, glm::ivec2 gui) {
        pointTo(x, window, gui);
        const glm::ivec2 at = toWindow(gui);
        x.click(window, at.x, at.y);
    }
};

TEST_F(AchievementGraphEditorDisplayTest, ANodeDraggedByThePointerIsSavedInTheLayoutFile) {
    ClientProcess client(xvfb.display(), dir.path().string(), ClientAssets::FromEnvironment,
                         {"--achievement-graph-editor", "layout.h"});
    XClient x(xvfb.display());
    Window window = 0;
    WAIT_FOR_MAIN_MENU(x, window);
    std::optional<testutil::Shot> shot = screenshot(x, window);
    ASSERT_TRUE(shot) << output();
    const glm::ivec2 gui = shot->guiSize();

    // The graph's origin is first shown centred across the window, 10 pixels
    // above its bottom: "Collect a pebble" at (-15, -64) is the 10 x 10
    // node centred there.
    const glm::ivec2 node(gui.x / 2 - 15, gui.y - 10 - 64);
    EXPECT_TRUE(shot->pixelShows(node - 5, Color::widgetBackground));
    EXPECT_TRUE(shot->pixelShows(node + glm::ivec2(4, -5), Color::widgetBackground));

    // Pressed on the node, the pointer moved in steps by (30, 20), released.
    pointTo(x, window, node);
    x.sendButton(window, toWindow(node).x, toWindow(node).y, Button1, true);
    for (int step = 1; step <= 5; ++step) pointTo(x, window, node + glm::ivec2(6, 4) * step);
    const glm::ivec2 dropped = node + glm::ivec2(30, 20);
    x.sendButton(window, toWindow(dropped).x, toWindow(dropped).y, Button1, false);
    x.countFrames(window, 2);

    // The save button, first in the tool bar.
    clickAt(x, window, {5, 5});
    ASSERT_TRUE(waitFor([&] { return logHas("Saved the achievement graph layout to 'layout.h'"); })) << output();
    std::string expected = testutil::readFile(std::string(testutil::buildpaths::sourceDir) +
                                              "/src/progression/AchievementGraphLayout.h");
    const std::string before = "DECL_ACHIEVEMENT_POS(\"main:StoneAge/0\", -15, -64)\n";
    const size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, before.size(), "DECL_ACHIEVEMENT_POS(\"main:StoneAge/0\", 15, -44)\n");
    EXPECT_EQ(testutil::readFile(dir.file("layout.h")), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.file("layout.h.tmp")));

    // The quit button, last in the tool bar, ends the program.
    clickAt(x, window, {gui.x - 5, 5});
    EXPECT_EQ(client.waitForExit(), 0) << output();
}

} // namespace achievement_graph_editor_display_test

#include "support/client/EndX11Macros.h"
