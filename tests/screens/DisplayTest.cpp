/*
 * Drives the static screen stack of Display with small screens that write their destruction and
 * exposure into one shared log. The tests push, replace and pop, then compare the whole log, so a
 * missing, extra or misplaced call fails them. Other tests send events to the current screen and
 * watch the global running flag, or let a screen fail in its constructor or replace itself while
 * it runs. Stack, log and flag outlive a single test, so the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/Log.h"
#include "screens/Display.h"

namespace {

std::vector<std::string> calls;

class NamedScreen : public Display {
public:
    explicit NamedScreen(std::string name) : name(std::move(name)) {}
    // Written when the last owner lets go, which is later than the removal from the stack if
    // somebody else still holds the screen.
    ~NamedScreen() override { calls.push_back(name + " destroyed"); }
    void draw(GraphicsContext&) override {}
    void update() override {}
    void onExposed() override { calls.push_back(name + " exposed"); }
    std::string name;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stack goes first: destroying a leftover screen appends to the log, which must be
        // empty when the test starts.
        Display::navStack.clear();
        calls.clear();
    }
    void TearDown() override {
        Display::navStack.clear();
        running = true;
    }
    // The cast is unchecked, so call this only while a NamedScreen is on top.
    std::string top() { return static_cast<NamedScreen&>(*Display::getCurrent()).name; }
};

TEST_F(DisplayTest, StackOperations) {
    Display::navPush<NamedScreen>("menu");
    Display::navPush<NamedScreen>("list");
    EXPECT_EQ(top(), "list");
    Display::setCurrent<NamedScreen>("game");
    EXPECT_EQ(Display::navStack.size(), 2u);
    EXPECT_EQ(top(), "game");
    EXPECT_EQ(calls, std::vector<std::string>{"list destroyed"}); // replaced, never exposed
    Display::navPop();
    EXPECT_EQ(top(), "menu");
    // The order matters here: the popped screen is gone before the one below it hears that it is
    // exposed.
    EXPECT_EQ(calls, (std::vector<std::string>{"list destroyed", "game destroyed", "menu exposed"}));
}

TEST_F(DisplayTest, EscapeAndWindowCloseEndTheGame) {
    Display::navPush<NamedScreen>("loading");
    for (SDL_Event event : {sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), sdl::makeQuitEvent()}) {
        // Set again for each event; otherwise the second would pass on the flag the first had
        // cleared.
        running = true;
        Display::getCurrent()->onEvent(event);
        EXPECT_FALSE(running);
    }
    running = true;
    SDL_Event other = sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a);
    Display::getCurrent()->onEvent(other);
    EXPECT_TRUE(running);
}

class FailingScreen : public Display {
public:
    // No object comes into being when a constructor throws, so the stack must not be left with an
    // entry for it.
    FailingScreen() { throw std::runtime_error("cannot build"); }
    void draw(GraphicsContext&) override {}
    void update() override {}
};

TEST_F(DisplayTest, PushAndReplaceNeverExposeAndAFailedScreenLeavesTheStack) {
    Display::navPush<NamedScreen>("menu");
    Display::navPush<NamedScreen>("list");
    Display::setCurrent<NamedScreen>("game");
    EXPECT_EQ(calls, std::vector<std::string>{"list destroyed"});
    EXPECT_THROW(Display::navPush<FailingScreen>(), std::runtime_error);
    // A replacement has to be built before the old screen is given up. The stack still holds
    // "menu" and "game" afterwards, and the unchanged log shows that "game" was not destroyed on
    // the way.
    EXPECT_THROW(Display::setCurrent<FailingScreen>(), std::runtime_error);
    ASSERT_EQ(Display::navStack.size(), 2u);
    EXPECT_EQ(top(), "game");
    EXPECT_EQ(calls, std::vector<std::string>{"list destroyed"});
}

// A screen that replaces itself from its own handler stays alive until the
// handler returns, as long as the caller holds it as the client loop does.
class SelfReplacing : public Display {
public:
    void draw(GraphicsContext&) override {}
    void update() override {
        // This drops the stack's reference to the running screen. Without another owner the next
        // line would write to a destroyed object.
        Display::setCurrent<NamedScreen>("next");
        alive = 42; // still this object
    }
    int alive = 0;
};

TEST_F(DisplayTest, AScreenReplacingItselfLivesUntilItsHandlerReturns) {
    Display::navPush<NamedScreen>("menu");
    Display::navPush<SelfReplacing>();
    std::shared_ptr<Display> held = Display::getCurrent();
    held->update();
    EXPECT_EQ(static_cast<SelfReplacing&>(*held).alive, 42);
    // Two owners before the update, the stack and this pointer; one after it, so the stack has
    // really let go.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(top(), "next");
}

} // namespace
