// The shutdown screen: it drains the world's purge queue, waits for the
// worker pool, pops only afterwards, reports a slow purge every ten seconds
// and cannot be left early.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "core/Async.h"
#include "core/AsyncTask.h"
#include "screens/ShutdownDisplay.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "support/client/BelowDisplay.h"
#include "support/client/ScreenTest.h"

namespace {

// Chunks finish loading when asked for; purging and readiness are switches.
class ClosingWorld : public World {
public:
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
    bool canPurgeChunk(Chunk&) override { return allowPurge; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }
    bool isShutdownReady() override { return ready; }

    // Requests and releases n chunks, which queues them all.
    void queueChunks(int n) {
        for (int k = 0; k < n; ++k) requestChunk({16 * (k % 16), 16 * (k / 16 % 16), 16 * (k / 256)});
    }

    bool allowPurge = true;
    bool ready = true;
};

class ShutdownDisplayTest : public testutil::ScreenTest {
protected:
    static void SetUpTestSuite() {
        ScreenTest::SetUpTestSuite();
        initAsync();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        Display::navPush<testutil::BelowDisplay>();
        below = std::static_pointer_cast<testutil::BelowDisplay>(Display::getCurrent());
    }
    void TearDown() override {
        // A barrier callback still pending must not outlive the test's pool use.
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        ScreenTest::TearDown();
    }
    // Opens the shutdown screen over the world; the test keeps only a weak
    // hold on both.
    void open(std::shared_ptr<ClosingWorld> world) {
        worldSeen = world;
        Display::navPush<ShutdownDisplay>(std::move(world));
        screen = Display::getCurrent();
    }
    bool showing() const { return !screen.expired() && Display::getCurrent() == screen.lock(); }
    // Steps the screen until it pops, at most for five seconds of real time
    // (the barrier is passed on a worker thread); the steps it took.
    int stepUntilPopped() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int steps = 0;
        while (showing() && std::chrono::steady_clock::now() < until) {
            Display::getCurrent()->update();
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return steps;
    }

    std::shared_ptr<testutil::BelowDisplay> below;
    std::weak_ptr<Display> screen;
    std::weak_ptr<ClosingWorld> worldSeen;
};

// A queue longer than one pass drains over several steps while the screen
// stays; once the world is empty and ready, the screen returns to the one
// below and the world goes with it.
TEST_F(ShutdownDisplayTest, DrainsTheQueueThenPopsAndReleasesTheWorld) {
    auto world = std::make_shared<ClosingWorld>();
    world->queueChunks(200);
    ASSERT_EQ(world->getPurgeQueueSize(), 200u);
    ClosingWorld* raw = world.get();
    open(std::move(world));

    drawCurrent();
    EXPECT_TRUE(drew("Closing world..."));

    size_t last = raw->getPurgeQueueSize();
    int drainingSteps = 0;
    while (raw->getPurgeQueueSize() > 0 && drainingSteps < 100) {
        Display::getCurrent()->update();
        ++drainingSteps;
        EXPECT_LE(raw->getPurgeQueueSize(), last);
        last = raw->getPurgeQueueSize();
        if (raw->getPurgeQueueSize() > 0) {
            EXPECT_TRUE(showing());
        }
    }
    EXPECT_GT(drainingSteps, 2); // more than one pass's worth
    EXPECT_EQ(raw->getNumLoadedChunks(), 0);
    // The step that emptied the queue asked for the barrier and did not pop.
    EXPECT_TRUE(showing());

    stepUntilPopped();
    EXPECT_FALSE(showing());
    EXPECT_EQ(Display::getCurrent(), below);
    EXPECT_EQ(below->exposed, 1);
    EXPECT_TRUE(screen.expired());
    EXPECT_TRUE(worldSeen.expired());
}

// The pop waits for every worker to find its queues empty: a job still
// running keeps the screen up, however many steps pass; when it ends, the
// screen pops at a later step, never in the step that asked.
TEST_F(ShutdownDisplayTest, WaitsForTheWorkerPoolBeforePopping) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    dispatchTask<GenericAsyncTask>([released, &started] {
        started.set_value();
        released.wait();
    }, 0.0f, AsyncTask::PriorityClass::Background);
    started.get_future().wait();

    auto world = std::make_shared<ClosingWorld>();
    open(world);
    world.reset();
    Display::getCurrent()->update(); // empty and ready: the barrier is asked for
    EXPECT_TRUE(showing());
    for (int step = 0; step < 50; ++step) {
        Display::getCurrent()->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(showing());
    EXPECT_FALSE(worldSeen.expired());

    release.set_value();
    int steps = stepUntilPopped();
    EXPECT_GE(steps, 1);
    EXPECT_FALSE(showing());
    EXPECT_TRUE(worldSeen.expired());
}

// An empty queue is not enough: a world that is not ready keeps the screen
// up (and housekept), and it leaves once the world says it is ready.
TEST_F(ShutdownDisplayTest, WaitsUntilTheWorldIsReady) {
    auto world = std::make_shared<ClosingWorld>();
    world->ready = false;
    ClosingWorld* raw = world.get();
    open(std::move(world));
    for (int step = 0; step < 30; ++step) Display::getCurrent()->update();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    for (int step = 0; step < 5; ++step) Display::getCurrent()->update();
    EXPECT_TRUE(showing());

    raw->ready = true;
    stepUntilPopped();
    EXPECT_FALSE(showing());
    EXPECT_EQ(Display::getCurrent(), below);
}

// A queue that will not drain is dumped every time more than ten seconds
// have passed since the last report (strictly more), and never given up on.
TEST_F(ShutdownDisplayTest, SlowPurgeIsReportedEveryTenSeconds) {
    testutil::LogCapture log;
    auto world = std::make_shared<ClosingWorld>();
    world->queueChunks(3);
    world->allowPurge = false;
    ClosingWorld* raw = world.get();
    const uint64_t start = now; // the screens' clock, which the test drives
    open(std::move(world));

    const char* warning = "Chunk purging is taking a very long time, dumping the purge queue...";
    const char* reset = "The purge timeout will now be reset, will check again soon.";
    struct Check {
        uint64_t at; // ms after the screen opened
        size_t warnings;
    } checks[] = {
        {16, 0}, {10000, 0}, {10001, 1}, {10016, 1}, {20001, 1}, {20002, 2}, {25000, 2},
    };
    for (const Check& check : checks) {
        now = start + check.at;
        Display::getCurrent()->update();
        EXPECT_EQ(log.with(warning).size(), check.warnings) << check.at;
    }
    EXPECT_EQ(log.with(reset).size(), 2u);
    // Each report dumps the queue: its length and every chunk in it.
    EXPECT_EQ(log.with("There are 3 chunks in the purge queue").size(), 2u);
    EXPECT_EQ(log.with("Allowed to purge? 0").size(), 6u);
    for (const std::string& line : log.lines()) {
        if (line.find(warning) != std::string::npos) {
            EXPECT_EQ(line.rfind("[WARN", 0), 0u) << line;
        }
        if (line.find(reset) != std::string::npos) {
            EXPECT_EQ(line.rfind("[DEBUG", 0), 0u) << line;
        }
    }
    EXPECT_TRUE(showing());
    EXPECT_EQ(raw->getPurgeQueueSize(), 3u);

    // Purging allowed again, the screen finishes as usual.
    raw->allowPurge = true;
    stepUntilPopped();
    EXPECT_FALSE(showing());
}

// Neither Escape nor closing the window interrupts a shutdown.
TEST_F(ShutdownDisplayTest, EscapeAndClosingTheWindowDoNothing) {
    auto world = std::make_shared<ClosingWorld>();
    world->queueChunks(3);
    world->allowPurge = false;
    open(std::move(world));
    drawCurrent();
    send(sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    send(sdl::makeQuitEvent());
    EXPECT_TRUE(running);
    EXPECT_TRUE(showing());
}

// Chunks still loaded once the queue is empty and the pool has passed its
// barrier end the process through the world's sanity check.
TEST_F(ShutdownDisplayTest, LeftoverChunksEndTheProcess) {
    std::string crashLog = testutil::crashLogOf([this] {
        auto world = std::make_shared<ClosingWorld>();
        ChunkHandle held = world->requestChunk({0, 0, 0}); // loaded, never queued
        open(std::move(world));
        stepUntilPopped();
    });
    EXPECT_NE(crashLog.find("[CRASH] Sanity check failed: The world has been closed and fully purged, and yet 1 "
                            "chunks are still loaded!"),
              std::string::npos)
        << crashLog;
}

} // namespace
