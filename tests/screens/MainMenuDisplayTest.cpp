// The main menu: its buttons, the version line, the screens it opens and quitting.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Version.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"
#include "screens/CreditsDisplay.h"
#include "screens/MainMenuDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/ServerSelection.h"
#include "support/AssetFixture.h"
#include "support/client/ScreenTest.h"

namespace {

// Every test starts with a main menu on the navigation stack and one frame of it already drawn
// into the recorder. Layout tests read captions, colours and rectangles from that frame, and
// navigation tests click on recorded captions and compare the current display with the kept menu.
// After a change of screen the new one is drawn before its texts are looked up or clicked.
class MainMenuDisplayTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Display::navPush<MainMenuDisplay>();
        menu = Display::getCurrent();
        drawCurrent();
    }
    // Kept so that tests can check that "Back" returns to this very object and not to a newly made
    // menu.
    std::shared_ptr<Display> menu;
};

TEST_F(MainMenuDisplayTest, ShowsTheButtonsInOrderAndTheVersion) {
    // Lies above the first row, so even a caption at y 0 passes. Each later caption must be
    // strictly lower, so two on one row fail.
    int lastY = -1;
    for (const char* caption : {"Single-player", "Multi-player", "Settings", "Credits", "Quit"}) {
        auto text = recorder.findText(Font::generic, caption);
        ASSERT_TRUE(text) << caption;
        EXPECT_GT(text->position.y, lastY) << caption;
        lastY = text->position.y;
    }
    auto version = recorder.findText(Font::generic, formatString("$+", Version::ofThisBuild));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->color, Color::faded);
    EXPECT_LT(version->position.y, recorder.findText(Font::generic, "Single-player")->position.y);
}

// A button's box as drawn: its outline (the largest solid under the caption)
// and the one-pixel border row below it, as top and bottom GUI rows.
std::optional<std::pair<int, int>> mainMenuButtonRows(const testutil::GuiRecorder& recorder,
                                                      const std::string& caption) {
    // The result is empty if the caption was not drawn or no solid lies under it. The second row
    // is exclusive: an outline at y 40 with height 16 gives 40 and 56, or 40 and 57 with the
    // border row.
    auto text = recorder.findText(Font::generic, caption);
    if (!text) return std::nullopt;
    std::optional<testutil::GuiRecorder::Rect> outline;
    for (const auto& rect : recorder.solids()) {
        glm::ivec2 end = rect.position + rect.size;
        bool under = text->position.x >= rect.position.x && text->position.x < end.x &&
                     text->position.y >= rect.position.y && text->position.y < end.y;
        // The strict comparison keeps the first of several equally large rectangles.
        if (under && (!outline || rect.size.x * rect.size.y > outline->size.x * outline->size.y)) outline = rect;
    }
    if (!outline) return std::nullopt;
    // The border row counts only if it starts at the outline's left edge, directly below it, and
    // has the same width.
    const int outlineBottom = outline->position.y + outline->size.y;
    int bottom = outlineBottom;
    for (const auto& rect : recorder.solids())
        if (rect.position == glm::ivec2(outline->position.x, outlineBottom) &&
            rect.size == glm::ivec2(outline->size.x, 1))
            bottom = outlineBottom + 1;
    return std::pair{outline->position.y, bottom};
}

TEST_F(MainMenuDisplayTest, ButtonsKeepTheirGaps) {
    const struct {
        const char* above;
        const char* below;
        int gap;
    } gaps[] = {{"Single-player", "Multi-player", 2}, {"Multi-player", "Settings", 2}, {"Settings", "Credits", 2},
                {"Credits", "Quit", 8}};
    for (const auto& g : gaps) {
        auto above = mainMenuButtonRows(recorder, g.above), below = mainMenuButtonRows(recorder, g.below);
        // Both values are dereferenced below, so a missing button has to end the test here.
        ASSERT_TRUE(above && below) << g.above << " / " << g.below;
        EXPECT_EQ(above->second - above->first, below->second - below->first) << "buttons of one height";
        EXPECT_EQ(below->first - above->second, g.gap) << g.above << " / " << g.below;
    }
    // The version line (a label: its text one pixel in) stands 8 above the buttons.
    const std::string versionText = formatString("$+", Version::ofThisBuild);
    auto version = recorder.findText(Font::generic, versionText);
    ASSERT_TRUE(version);
    // The label starts one pixel above its text and is two pixels taller than it. With text at y
    // 30 and a measured height of 8 the bottom is 30 - 1 + 8 + 2 = 39, so the first button must
    // start at 47.
    const int versionBottom = version->position.y - 1 + TextLayout::measure(Font::generic, versionText).y + 2;
    EXPECT_EQ(mainMenuButtonRows(recorder, "Single-player")->first - versionBottom, 8);
}

TEST_F(MainMenuDisplayTest, DevelopmentBuildShowsAWarningInPlaceOfTheVersion) {
    Material::alert.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    // A default-constructed Version stands for a development build. The caller owns the returned
    // widget, hence the unique_ptr.
    std::unique_ptr<Widget> line(MainMenuDisplay::makeVersionViewer(Version{}));
    drawRoot(*line, {200, 20});
    auto warning = recorder.findText(Font::generic, "DEVELOPMENT BUILD");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->color, Color::warning);
    int alerts = 0;
    // Compares addresses, so only rectangles drawn with this very material count; each adds 1.
    for (const auto& rect : recorder.rects) alerts += rect.material == &Material::alert;
    EXPECT_EQ(alerts, 2);

    std::unique_ptr<Widget> release(MainMenuDisplay::makeVersionViewer(Version{1, 2, 3}));
    // The warning went into the same recorder, so its absence below relies on this draw starting a
    // fresh recording.
    drawRoot(*release, {200, 20});
    EXPECT_TRUE(recorder.findText(Font::generic, "1.2.3"));
    EXPECT_FALSE(recorder.findText(Font::generic, "DEVELOPMENT BUILD"));
}

TEST_F(MainMenuDisplayTest, CreditsOpenAndBackReturns) {
    testutil::AssetFixture files;
    // Written before the click, so that the file is there when the credits screen opens.
    files.text("credits/credits.txt", "Thanks");
    ASSERT_TRUE(clickText("Credits"));
    ASSERT_EQ(Display::navStack.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<CreditsDisplay>(Display::getCurrent()));
    Display::getCurrent()->fastUpdate();
    drawCurrent();
    ASSERT_TRUE(clickText("Back"));
    EXPECT_EQ(Display::getCurrent(), menu);
    EXPECT_EQ(Display::navStack.size(), 1u);
}

TEST_F(MainMenuDisplayTest, MultiPlayerOpensTheServerList) {
    ASSERT_TRUE(clickText("Multi-player"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ServerSelection>(Display::getCurrent()));
    drawCurrent();
    EXPECT_TRUE(drew("Select server"));
    ASSERT_TRUE(clickText("Back"));
    EXPECT_EQ(Display::getCurrent(), menu);
    EXPECT_TRUE(running);
}

TEST_F(MainMenuDisplayTest, QuitButtonAndWindowCloseLogAndEndTheGame) {
    ASSERT_TRUE(clickText("Quit"));
    EXPECT_FALSE(running);
    // Set back by hand; otherwise the next check would pass on the value left by the button.
    running = true;
    send(sdl::makeQuitEvent());
    EXPECT_FALSE(running);
    Log::flush();
    std::string log = logText();
    size_t first = log.find("Selected 'quit' from main menu!");
    ASSERT_NE(first, std::string::npos);
    // Searching from one past the first match finds only a second entry, which shows that the
    // button and the window close each logged one.
    EXPECT_NE(log.find("Selected 'quit' from main menu!", first + 1), std::string::npos);
    // Escape is not a way out of a widget screen.
    running = true;
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_TRUE(running);
}

} // namespace
