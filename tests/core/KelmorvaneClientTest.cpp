/*
 * Checks the client's main loop and its command line without a real window. The loop tests set a
 * tick count and queue events on a fake host, run single passes, and read the outcome from
 * counters on the host and on a screen that stands on Display::navStack. A pass hands the events
 * to the current screen, runs the 16 ms updates that are due, at most 16 of them, and draws one
 * frame. The command-line tests put a main menu on the same stack, pass operands to the client and
 * inspect which screen ends up on top. The stack is shared by the whole process, so each fixture
 * clears it before and after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "World/World.h"
#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "net/PasswordAuthenticator.h"
#include "render/Material.h"
#include "screens/AchievementGraphEditorDisplay.h"
#include "screens/ConnectingDisplay.h"
#include "screens/Display.h"
#include "screens/MainMenuDisplay.h"
#include "screens/MessageDisplay.h"
#include "screens/WorldDisplay.h"
#include "core/Async.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/WorldTypeRegistry.h"

namespace {

// The window side of the loop: events and ticks from the test, calls counted.
class FakeHost : public KelmorvaneClient::LoopHost {
public:
    std::deque<SDL_Event> events;
    // Time moves only when a test sets this, so the number of updates due in a pass does not
    // depend on the machine's speed.
    uint64_t ticks = 0;
    int maximized = 0;
    int screenshots = 0;
    int frames = 0;

    // False on an empty queue ends the polling, so everything a test queues is handled within one
    // pass.
    bool pollEvent(SDL_Event& event) override {
        if (events.empty()) return false;
        // Copied before the pop, which destroys the element that front() refers to.
        event = events.front();
        events.pop_front();
        return true;
    }
    uint64_t getTicks() override { return ticks; }
    void maximizeWindow() override { ++maximized; }
    void requestScreenshot() override { ++screenshots; }
    uint32_t untilUpdate = 0; // as the last pass gave it
    void drawFrame(uint32_t until) override {
        ++frames;
        untilUpdate = until;
    }
};

// Tells the two kinds of update apart: update() counts the fixed 16 ms steps, fastUpdate() runs
// once per pass however many steps are due. Events are stored as copies in order of arrival, so a
// test can see which ones the loop kept back.
class CountingScreen : public Display {
public:
    int updates = 0;
    int fastUpdates = 0;
    std::vector<SDL_Event> events;

    void draw(GraphicsContext&) override {}
    void update() override { ++updates; }
    void fastUpdate() override { ++fastUpdates; }
    void onEvent(SDL_Event& event) override { events.push_back(event); }
};

class KelmorvaneClientLoopTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    KelmorvaneClient client;
    FakeHost host;
    // The fixture's own reference keeps the counters readable after a test has replaced the screen
    // on the stack.
    std::shared_ptr<CountingScreen> screen = std::make_shared<CountingScreen>();

    void SetUp() override {
        Log::init(dir.file("client.log"));
        Display::navStack.clear();
        Display::navStack.push_back(screen);
    }
    void TearDown() override {
        Display::navStack.clear();
        Log::init(dir.file("other.log"));
    }

    // One pass at the tick count; returns the number of updates it ran.
    int passAt(uint64_t ticks) {
        host.ticks = ticks;
        // The difference is taken on the fixture's screen, so a test that puts another screen on
        // the stack gets 0 here and must read that screen's counters instead.
        int before = screen->updates;
        client.runPass(host);
        return screen->updates - before;
    }

    std::string log() { return testutil::readFile(dir.file("client.log")); }
};

// Frames at any rate run 62.5 updates per second: the part of the elapsed
// time beyond whole 16 ms steps is carried over, not dropped.
TEST_F(KelmorvaneClientLoopTest, UpdatesKeepRateAtAnyFramePeriod) {
    // The periods lie on both sides of the 16 ms step: at 4 ms most passes run no update, at 33 ms
    // a pass runs two or three.
    for (double period : {4.0, 6.9, 13.3, 16.7, 33.0}) {
        SCOPED_TRACE(period);
        // The ticks start again at 0 for each period, so the client's reckoning of past steps has
        // to start again too.
        client = KelmorvaneClient();
        screen->updates = 0;
        const double seconds = 60;
        for (int frame = 0; frame * period <= seconds * 1000; ++frame)
            passAt(static_cast<uint64_t>(std::floor(frame * period)));
        // Dropping the remainder would give 16.7 ms frames one update each, about 59.9 per second,
        // which is below the 61.875 allowed here.
        EXPECT_NEAR(screen->updates / seconds, 62.5, 62.5 * 0.01);
    }
    // Even 33 ms frames stay far below the limit of 16 updates in a pass, so no backlog may be
    // reported.
    EXPECT_EQ(log().find("Skipped"), std::string::npos);
}

TEST_F(KelmorvaneClientLoopTest, UpdatesAcrossTickWrapAround) {
    const uint64_t start = (1ull << 32) - 1000; // the low 32 bits wrap after one second
    passAt(start);                               // counts from tick 0: the backlog is dropped
    // Takes the catch-up updates of the first pass out of the count.
    screen->updates = 0;
    // Ten seconds in 5 ms passes hold 10000 / 16 = 625 steps; about nine of those seconds lie
    // beyond the wrap.
    for (uint64_t t = start + 5; t <= start + 10000; t += 5) passAt(t);
    EXPECT_NEAR(screen->updates, 625, 2);
}

TEST_F(KelmorvaneClientLoopTest, StallRunsSixteenWarnsAndDropsBacklog) {
    // The counter is static and carries on from earlier tests, so only its growth means anything.
    uint64_t counterBefore = KelmorvaneClient::getUpdateCounter();
    // The first pass counts from tick 0.
    EXPECT_EQ(passAt(1000), 16);
    // 1000 ms hold 62 whole steps (992 ms). The warning names all that were due, while the counter
    // below grows only by the 16 performed.
    EXPECT_NE(log().find("[WARN] Skipped 62 updates! Only 16 will be performed!"), std::string::npos);
    EXPECT_EQ(KelmorvaneClient::getUpdateCounter() - counterBefore, 16u);
    // The dropped backlog stays dropped; the 8 ms of the step under way at the stall are kept.
    EXPECT_EQ(passAt(1007), 0);
    // The 8 ms left over from the stall and 8 more make a full step; one tick earlier it was 15
    // ms. From here steps fall on multiples of 16 again.
    EXPECT_EQ(passAt(1008), 1);
    EXPECT_EQ(passAt(1023), 0);
    EXPECT_EQ(passAt(1024), 1);
    EXPECT_EQ(passAt(1030), 0);
    EXPECT_EQ(passAt(1040), 1);
    EXPECT_EQ(host.frames, 7);
}

// The host may wait for its frame as long as no update is due.
TEST_F(KelmorvaneClientLoopTest, HostIsToldWhenTheNextUpdateIsDue) {
    // Each pair is a tick count and the wait expected after that pass. At 40 the step due at 32 is
    // run first, and the next falls at 48, so 8 ms remain.
    const std::vector<std::pair<uint64_t, uint32_t>> passes = {{0, 16}, {5, 11}, {16, 16}, {31, 1}, {40, 8}, {47, 1}};
    for (const auto& [ticks, until] : passes) {
        SCOPED_TRACE(ticks);
        passAt(ticks);
        EXPECT_EQ(host.untilUpdate, until);
    }
}

TEST_F(KelmorvaneClientLoopTest, CatchUpLimitEdge) {
    passAt(0);
    // 271 = 16 * 16 + 15, one tick short of a seventeenth step. The last step counts as taken at
    // 256, which is why the next pass is measured from there.
    EXPECT_EQ(passAt(271), 16); // 16 whole steps: no warning
    EXPECT_EQ(log().find("Skipped"), std::string::npos);
    EXPECT_EQ(passAt(256 + 272), 16); // 17 due since the last step
    EXPECT_NE(log().find("Skipped 17 updates! Only 16 will be performed!"), std::string::npos);
}

TEST_F(KelmorvaneClientLoopTest, F10RequestsScreenshotAndIsSwallowed) {
    host.events = {sdl::makeKeyEvent(true, SDL_SCANCODE_F10, SDLK_F10),
                   sdl::makeKeyEvent(false, SDL_SCANCODE_F10, SDLK_F10),
                   sdl::makeKeyEvent(true, SDL_SCANCODE_A, SDLK_a)};
    // One pass takes all three events. Only the F10 press is held back: its release still reaches
    // the screen, ahead of the A press.
    passAt(0);
    EXPECT_EQ(host.screenshots, 1);
    ASSERT_EQ(screen->events.size(), 2u);
    EXPECT_TRUE(sdl::isKeyUpEvent(screen->events[0]));
    EXPECT_EQ(sdl::getScancode(screen->events[0]), SDL_SCANCODE_F10);
    EXPECT_TRUE(sdl::isKeyDownEvent(screen->events[1]));
    EXPECT_EQ(sdl::getScancode(screen->events[1]), SDL_SCANCODE_A);
}

TEST_F(KelmorvaneClientLoopTest, FirstWindowShownMaximisesOnceAndIsDelivered) {
    host.events = {sdl::makeWindowShownEvent(), sdl::makeWindowShownEvent()};
    // Both events reach the screen, but only the first maximises the window; windowMaximized
    // remembers that it has been done.
    passAt(0);
    EXPECT_TRUE(client.windowMaximized);
    EXPECT_EQ(host.maximized, 1);
    EXPECT_EQ(screen->events.size(), 2u);
    EXPECT_EQ(screen->fastUpdates, 1);
    EXPECT_EQ(host.frames, 1);
}

// A screen replaced during an update gets no further updates of the pass.
TEST_F(KelmorvaneClientLoopTest, ReplacedScreenHandsRemainingUpdatesToSuccessor) {
    class ReplacingScreen : public CountingScreen {
    public:
        std::shared_ptr<CountingScreen> successor = std::make_shared<CountingScreen>();
        void update() override {
            CountingScreen::update();
            // This drops the stack's reference to the screen while its own update() is running;
            // the test's local pointer keeps the object alive.
            Display::navStack.back() = successor;
        }
    };
    auto replacing = std::make_shared<ReplacingScreen>();
    auto successor = replacing->successor;
    Display::navStack.back() = replacing;
    host.ticks = 0;
    client.runPass(host);
    // 48 ms make three steps: the first goes to the old screen, which replaces itself, and the
    // other two to the successor. The loop therefore has to look up the current screen before each
    // update.
    host.ticks = 48;
    client.runPass(host);
    EXPECT_EQ(replacing->updates, 1);
    EXPECT_EQ(successor->updates, 2);
}

// An interrupt (SIGINT, SIGTERM) asks the current screen to quit in every
// pass from then on, so a screen that leaves through another (the in-game
// screen through the shutdown screen) is followed until one ends the game.
TEST_F(KelmorvaneClientLoopTest, InterruptQuitsTheCurrentScreenInEveryPass) {
    class QuittingScreen : public CountingScreen {
    public:
        int quits = 0;
        std::shared_ptr<CountingScreen> successor;
        void onQuit() override {
            ++quits;
            if (successor) Display::navStack.back() = successor;
        }
    };
    // The second screen has no successor, so it stays on the stack and receives the request of the
    // following pass.
    auto last = std::make_shared<QuittingScreen>();
    auto first = std::make_shared<QuittingScreen>();
    first->successor = last;
    Display::navStack.back() = first;
    passAt(0);
    EXPECT_EQ(first->quits, 0);
    KelmorvaneClient::quitRequested = true;
    // The first screen is asked to quit and hands over; the second is asked only in the next pass,
    // so one pass makes one request. The request comes before fastUpdate(), which is why the
    // second screen gets one in both passes.
    passAt(1);
    passAt(2);
    // The flag is static: left set, it would make the loops of later tests quit their screens.
    KelmorvaneClient::quitRequested = false;
    EXPECT_EQ(first->quits, 1);
    EXPECT_EQ(last->quits, 1);
    // The screen that took over still had its frame.
    EXPECT_EQ(last->fastUpdates, 2);
}

TEST(KelmorvaneClientTimeTest, FrameTimeAverage) {
    // The samples go to static state, shared by the whole process.
    for (int i = 0; i < 120; ++i) KelmorvaneClient::notifyFrameTime(4.0);
    EXPECT_DOUBLE_EQ(KelmorvaneClient::getAverageFrameTime(), 4.0);
}

// The command line, acted on once the main menu is up.
class KelmorvaneClientCommandLineTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    // Built from dir.path(), so it must be declared after dir; it is then also destroyed first,
    // while the directory still exists.
    testutil::ScopedCwd cwd{dir.path()};
    KelmorvaneClient client;
    std::shared_ptr<Display> menu = std::make_shared<MainMenuDisplay>();

    void SetUp() override {
        Display::navStack.clear();
        Display::navStack.push_back(menu);
    }
    void TearDown() override { Display::navStack.clear(); }

    void runWith(std::vector<std::string> operands) {
        // The first argument is the program's name, as in main(); operands follow it. Nothing is
        // acted on until onPreloadingFinished() is called.
        client.args = {"kelmorvane"};
        client.args.insert(client.args.end(), operands.begin(), operands.end());
        client.onPreloadingFinished();
    }

    // The error screen pushed over the main menu, as its lines.
    std::vector<std::string> errorLines() {
        EXPECT_EQ(Display::navStack.size(), 2u);
        EXPECT_EQ(Display::navStack.front(), menu);
        auto message = std::dynamic_pointer_cast<MessageDisplay>(Display::getCurrent());
        // ADD_FAILURE does not leave the function, so the return is needed to keep the null
        // pointer from being used below.
        if (!message) {
            ADD_FAILURE() << "no message screen on top";
            return {};
        }
        EXPECT_EQ(message->getTitle(), "Error");
        // Compares addresses: it must be the very same Material object, not an equal one.
        EXPECT_EQ(&message->getIcon(), &Material::alert);
        return message->getLines();
    }
};

TEST_F(KelmorvaneClientCommandLineTest, ErrorScreens) {
    struct Case {
        std::vector<std::string> operands;
        std::vector<std::string> lines;
    };
    // --multiplayer takes exactly three operands, so both two and four give the usage text.
    // Commands are matched by case, which makes --SinglePlayer an unknown one.
    const std::vector<Case> cases = {
        {{"--singleplayer"}, {"--singleplayer: No world specified."}},
        {{"--singleplayer", "missing.kelmorvane"}, {"Error loading 'missing.kelmorvane':", "Failed to open the world file."}},
        {{"--multiplayer", "host", "user"}, {"USAGE:", "--multiplayer <server> <username> <password>"}},
        {{"--multiplayer", "host", "user", "pass", "more"}, {"USAGE:", "--multiplayer <server> <username> <password>"}},
        {{"--achievement-graph-editor"}, {"USAGE:", "--achievement-graph-editor <output-file>"}},
        {{"--achievement-graph-editor", "a.h", "b.h"}, {"USAGE:", "--achievement-graph-editor <output-file>"}},
        {{"--SinglePlayer", "w"}, {"Unrecognised command: '--SinglePlayer'"}},
        {{"world"}, {"Unrecognised command: 'world'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands[0] + " with " + std::to_string(c.operands.size() - 1) + " operands");
        // All cases share one fixture object, so the stack is put back to the bare menu by hand
        // before each.
        SetUp();
        runWith(c.operands);
        EXPECT_EQ(errorLines(), c.lines);

        // Escape neither closes the box nor ends the game; closing the window
        // ends it; closing the box returns to the menu.
        auto box = std::dynamic_pointer_cast<MessageDisplay>(Display::getCurrent());
        ASSERT_TRUE(box);
        SDL_Event escape = sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        box->onEvent(escape);
        EXPECT_TRUE(running);
        EXPECT_EQ(Display::getCurrent(), box);
        SDL_Event quit = sdl::makeQuitEvent();
        box->onEvent(quit);
        EXPECT_FALSE(running);
        // The flag is global and was just cleared by the quit event; the next case expects it to
        // be set.
        running = true;
        box->close();
        EXPECT_EQ(Display::getCurrent(), menu);
    }
}

TEST_F(KelmorvaneClientCommandLineTest, NoCommandKeepsMainMenu) {
    runWith({});
    ASSERT_EQ(Display::navStack.size(), 1u);
    EXPECT_EQ(Display::getCurrent(), menu);
}

TEST_F(KelmorvaneClientCommandLineTest, SingleplayerOpensWorldAndIgnoresFurtherOperands) {
    static bool poolStarted = (initAsync(), true);
    (void)poolStarted;
    testutil::ScopedBlockNames blocks{{}};
    worldTypeRegistry.registerAllWorldTypes();
    // The tool runs in the same directory that the test has as its working directory, so the bare
    // file name means the same file to both.
    ASSERT_EQ(testutil::runProgram("kelmorvane-devtool",
                                   {"mkworld", "world.kelmorvane", "main:flat", "main:air*2", "main:air"}, dir.path())
                  .exitCode,
              0);
    runWith({"--singleplayer", "world.kelmorvane", "ignored"});
    ASSERT_EQ(Display::navStack.size(), 2u);
    auto game = std::dynamic_pointer_cast<WorldDisplay>(Display::getCurrent());
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->getWorld());
    EXPECT_EQ(game->getWorld()->getFatalError(), "");
    EXPECT_TRUE(game->getPlayer());
    // The screen holds the only reference to the world.
    EXPECT_EQ(game->getWorld().use_count(), 1);
    Display::navStack.clear();
    worldTypeRegistry.shutdown();
}

TEST_F(KelmorvaneClientCommandLineTest, MultiplayerConnectsWithPassword) {
    runWith({"--multiplayer", "example.org:14201", "alice", "secret"});
    // The connecting screen lies over the menu, unlike the graph editor below, which takes the
    // menu's place and leaves a stack of one.
    ASSERT_EQ(Display::navStack.size(), 2u);
    auto connecting = std::dynamic_pointer_cast<ConnectingDisplay>(Display::getCurrent());
    ASSERT_TRUE(connecting);
    // The port stays part of the address, just as it was typed.
    EXPECT_EQ(connecting->getAddress(), "example.org:14201");
    auto password = std::dynamic_pointer_cast<PasswordAuthenticator>(connecting->getAuthenticator());
    ASSERT_TRUE(password);
    EXPECT_EQ(password->getUserName(), "alice");
    EXPECT_EQ(password->getPassword(), "secret");
}

TEST_F(KelmorvaneClientCommandLineTest, AchievementGraphEditorReplacesMainMenu) {
    runWith({"--achievement-graph-editor", "positions.h"});
    ASSERT_EQ(Display::navStack.size(), 1u);
    auto editor = std::dynamic_pointer_cast<AchievementGraphEditorDisplay>(Display::getCurrent());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getOutputFile(), "positions.h");
}

} // namespace
