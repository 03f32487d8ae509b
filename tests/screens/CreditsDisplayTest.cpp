// The credits screen: one page per text, read when the screen is built, the
// chosen page remembered, and a missing text named on its page.
#include <gtest/gtest.h>

#include "core/AssetManager.h"
#include "gui/Color.h"
#include "render/Font.h"
#include "screens/CreditsDisplay.h"
#include "support/AssetFixture.h"
#include "support/client/ScreenTest.h"
#include "support/client/ProbeWidget.h"

namespace {

// The screen below the credits: "Back" needs one to return to, and the stack size of 1 checked
// after it counts this one.
class Menu : public WidgetDisplay {
public:
    Menu() { setWidget(new testutil::ProbeWidget("menu")); }
};

// Used in two ways: each title must be drawn in the list, and on the empty page these are, beside
// the heading and "Back", the only texts allowed.
const char* const titles[] = {"Credits", "GLSL-FXAA License", "Crypto++ License", "Lua License",
                              "SDL2 License", "OpenAL Soft License", "zlib License", "libdeflate License", "fmt License"};

class CreditsDisplayTest : public testutil::ScreenTest {
protected:
    // Writes three of the texts and leaves the others out, so that the zlib page has a file to
    // miss. The Lua text exists but is empty, which must not be taken for a missing one.
    void SetUp() override {
        ScreenTest::SetUp();
        Display::navPush<Menu>();
        files.text("credits/credits.txt", "Made by us\nThanks to you");
        files.text("credits/cryptopp-license.txt", "Boost licence");
        files.text("credits/lua-license.txt", "");
    }
    void open() {
        Display::navPush<CreditsDisplay>();
        drawCurrent(400, 240);
    }
    void choose(const char* title) {
        // A failed ASSERT in a helper returns from the helper alone; the test itself goes on. The
        // redraw after the click is needed because the checks look at what was recorded, not at
        // the screen's state.
        ASSERT_TRUE(clickText(title)) << title;
        drawCurrent(400, 240);
    }
    testutil::AssetFixture files;
};

TEST_F(CreditsDisplayTest, PagesShowTheirTextsAndNameAMissingFile) {
    open();
    EXPECT_TRUE(drew("Credits & Acknowledgements"));
    for (const char* title : titles) EXPECT_TRUE(drew(title)) << title;
    choose("Credits");
    EXPECT_TRUE(drew("Made by us"));
    EXPECT_TRUE(drew("Thanks to you"));

    choose("Crypto++ License");
    EXPECT_TRUE(drew("Boost licence"));
    EXPECT_FALSE(drew("Made by us"));

    choose("zlib License");
    // The message holds the resolved path, so the expected text is built through the same asset
    // lookup.
    const std::string missing = "Could not open file: " + assets.resolve("credits/zlib-license.txt");
    auto error = recorder.findText(Font::generic, missing);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->color, Color::error);

    // An empty text is an empty page: nothing but the list and the frame.
    choose("Lua License");
    for (const auto& text : recorder.texts(Font::generic)) {
        bool known = text.text == "Credits & Acknowledgements" || text.text == "Back";
        for (const char* title : titles) known = known || text.text == title;
        EXPECT_TRUE(known) << text.text;
    }
}

TEST_F(CreditsDisplayTest, ReopeningShowsThePageChosenLastAsItWasRead) {
    open();
    choose("Crypto++ License");
    ASSERT_TRUE(clickText("Back"));
    EXPECT_EQ(Display::navStack.size(), 1u);

    open();
    EXPECT_TRUE(drew("Boost licence"));
    // Texts are read once, when the screen is built.
    files.text("credits/cryptopp-license.txt", "Changed");
    drawCurrent(400, 240);
    EXPECT_TRUE(drew("Boost licence"));
    EXPECT_FALSE(drew("Changed"));
    // The chosen page outlives the screen, as the reopening above shows, so the choice is put back
    // to the first title at the end.
    choose("Credits");
}

} // namespace
