// The message box: its lines, its minimum width, and that only "OK" leaves it.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Log.h"
#include "gui/Widget.h"
#include "render/Font.h"
#include "render/Material.h"
#include "screens/MessageDisplay.h"
#include "support/client/BelowDisplay.h"
#include "support/client/ScreenTest.h"

namespace {

class MessageDisplayTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Display::navPush<testutil::BelowDisplay>();
        below = std::static_pointer_cast<testutil::BelowDisplay>(Display::getCurrent());
    }
    // The white texts drawn but the title and the button, top to bottom.
    std::vector<std::string> drawnLines(const std::string& title) {
        // Title and button are told apart by their text alone, so a message line equal to either
        // would be left out too.
        std::vector<std::string> lines;
        for (const auto& text : recorder.texts(Font::generic))
            if (text.color == glm::vec4(1, 1, 1, 1) && text.text != title && text.text != "OK") lines.push_back(text.text);
        return lines;
    }
    std::shared_ptr<testutil::BelowDisplay> below;
};

TEST_F(MessageDisplayTest, TextSplitsIntoLinesAtLineFeeds) {
    struct Case {
        std::string text;
        // A line feed at the end adds no empty line, but one between two others does: "alpha\n"
        // gives one line and "alpha\n\nbeta" three. Empty text gives none.
        std::vector<std::string> lines;
    } cases[] = {
        {"alpha\nbeta", {"alpha", "beta"}},
        {"alpha\n", {"alpha"}},
        {"alpha\n\nbeta", {"alpha", "", "beta"}},
        {"", {}},
        {"one line only", {"one line only"}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, with its line feeds shown as escapes.
        SCOPED_TRACE(testing::PrintToString(c.text));
        Display::navPush<MessageDisplay>(Material::alert, "Title", c.text);
        auto box = std::static_pointer_cast<MessageDisplay>(Display::getCurrent());
        EXPECT_EQ(box->getLines(), c.lines);
        drawCurrent();
        EXPECT_TRUE(drew("Title"));
        EXPECT_TRUE(drew("OK"));
        // Empty lines draw no glyphs; the others appear in order.
        std::vector<std::string> expected;
        std::copy_if(c.lines.begin(), c.lines.end(), std::back_inserter(expected), [](auto& l) { return !l.empty(); });
        EXPECT_EQ(drawnLines("Title"), expected);
        // Takes the box away again, so that each case starts from the same stack.
        Display::navPop();
    }
}

TEST_F(MessageDisplayTest, BoxIsAtLeast150Wide) {
    // A one-letter title and no text, so that the content cannot be what makes the box wide.
    Display::navPush<MessageDisplay>(Material::alert, "T", "");
    drawCurrent(320, 200);
    // The body's frame: the widest section-coloured rectangle.
    int widest = 0;
    for (const auto& rect : recorder.solids()) widest = std::max(widest, rect.size.x);
    // The frame is 4 wider than the body: 154 passes and 153 fails. The upper limit shows that the
    // box does not simply fill the 320 wide screen.
    EXPECT_GE(widest, 150 + 4);
    EXPECT_LT(widest, 320);
}

TEST_F(MessageDisplayTest, OnlyOkLeavesAndItRevealsTheScreenBelow) {
    Display::navPush<MessageDisplay>(Material::alert, "Error", "Something failed.");
    auto box = Display::getCurrent();
    drawCurrent();
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_RETURN, SDLK_RETURN));
    EXPECT_TRUE(running);
    EXPECT_EQ(Display::getCurrent(), box);
    // A click beside the button does nothing.
    send(sdl::makeMouseMotionEvent(4, 4));
    // Button events are made without a position, so the motion has to come first to place the
    // pointer.
    send(sdl::makeMouseButtonEvent(true, 1));
    send(sdl::makeMouseButtonEvent(false, 1));
    EXPECT_EQ(Display::getCurrent(), box);

    ASSERT_TRUE(clickText("OK"));
    EXPECT_EQ(Display::getCurrent(), below);
    // Exactly one exposure: neither the keys nor the click beside the button may have uncovered
    // the screen earlier.
    EXPECT_EQ(below->exposed, 1);
    EXPECT_EQ(Display::navStack.size(), 1u);
    EXPECT_EQ(box.use_count(), 1); // only this test still holds it
}

TEST_F(MessageDisplayTest, ClosingTheWindowEndsTheGame) {
    Display::navPush<MessageDisplay>(Material::alert, "Error", "x");
    drawCurrent();
    send(sdl::makeQuitEvent());
    EXPECT_FALSE(running);
}

} // namespace
