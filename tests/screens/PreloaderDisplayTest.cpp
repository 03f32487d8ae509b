// The loading screen: the worker starts with the first frame, the bar grows
// with finished tasks, and the hand-over to the main menu happens once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/Log.h"
#include "gui/Color.h"
#include "render/Material.h"
#include "screens/MainMenuDisplay.h"
#include "screens/PreloaderDisplay.h"
#include "support/client/ScreenTest.h"

namespace {

bool waitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Tasks that finish one by one as the test opens a gate: task i (from 1)
// adds its 1 once the gate is at least i. The tasks share the gate, so a
// worker still waiting when a test ends never outlives it.
struct Gate {
    std::atomic<uint32_t> open{0};
    std::atomic<uint32_t> started{0};
};

std::vector<PreloaderDisplay::Task> gatedTasks(const std::shared_ptr<Gate>& gate, uint32_t count) {
    std::vector<PreloaderDisplay::Task> list;
    for (uint32_t i = 1; i <= count; ++i)
        list.push_back([gate, i](std::atomic<uint32_t>& progress) {
            gate->started.fetch_add(1);
            while (gate->open.load() < i) std::this_thread::sleep_for(std::chrono::microseconds(100));
            progress.fetch_add(1);
        });
    return list;
}

class PreloaderDisplayTest : public testutil::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Material::internalGameIcon.setPixels(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255));
    }
    void TearDown() override {
        gate->open = ~0u; // lets a waiting worker finish
        ScreenTest::TearDown();
    }
    PreloaderDisplay& push(uint32_t tasks) {
        Display::navPush<PreloaderDisplay>(gatedTasks(gate, tasks));
        return static_cast<PreloaderDisplay&>(*Display::getCurrent());
    }
    // The frame's progress: icon, background and bar, as (x, y, width, height).
    struct Bar {
        glm::ivec4 background{-1}, fill{-1};
        int icons = 0;
    };
    Bar frame(PreloaderDisplay& screen, int width = 320, int height = 200) {
        beginFrame(width, height);
        screen.drawProgress(painter);
        Bar bar;
        for (const auto& rect : recorder.rects) {
            if (rect.material == &Material::internalGameIcon) {
                ++bar.icons;
                EXPECT_EQ(rect.position, glm::ivec2(width / 2 - 32, height / 2 - 32));
            }
        }
        for (const auto& rect : recorder.solids()) {
            glm::ivec4 r(rect.position, rect.size);
            if (rect.color == Color::progressBackground) bar.background = r;
            if (rect.color == Color::progressBar) bar.fill = r;
        }
        return bar;
    }
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(PreloaderDisplayTest, WorkerStartsWithTheFirstFrameOnly) {
    PreloaderDisplay& screen = push(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(gate->started.load(), 0u); // the constructor starts nothing

    Bar first = frame(screen);
    EXPECT_EQ(first.icons, 1);
    EXPECT_EQ(first.background, glm::ivec4(128, 148, 64, 4));
    EXPECT_EQ(first.fill, glm::ivec4(128, 148, 0, 4));

    screen.startWorker();
    screen.startWorker(); // one worker, whatever the number of frames
    ASSERT_TRUE(waitFor([&] { return gate->started.load() == 1; }));
    gate->open = 3;
    ASSERT_TRUE(waitFor([&] { return screen.getProgress() == 3; }));
    EXPECT_EQ(gate->started.load(), 3u);
}

TEST_F(PreloaderDisplayTest, BarGrowsWithFinishedTasks) {
    PreloaderDisplay& screen = push(400);
    screen.startWorker();
    struct Step {
        uint32_t done;
        int width;
    } steps[] = {{1, 0}, {6, 0}, {7, 1}, {200, 32}, {399, 63}};
    for (const Step& step : steps) {
        gate->open = step.done;
        ASSERT_TRUE(waitFor([&] { return screen.getProgress() == step.done; }));
        EXPECT_EQ(frame(screen).fill.z, step.width) << step.done << " done";
        EXPECT_FALSE(screen.handOverIfComplete());
        EXPECT_EQ(Display::getCurrent().get(), &screen);
    }
    // A task that has started but not finished does not count.
    ASSERT_TRUE(waitFor([&] { return gate->started.load() == 400; }));
    EXPECT_EQ(frame(screen).fill.z, 63);
}

// The picture changes only with the bar's width: a frame is wanted before the first one (which starts the
// worker) and whenever the width differs from the one last drawn.
TEST_F(PreloaderDisplayTest, FrameWantedOnlyWhenTheBarWidthChanges) {
    PreloaderDisplay& screen = push(128);
    EXPECT_TRUE(screen.needsFrame());
    frame(screen);
    EXPECT_TRUE(screen.needsFrame()); // drawn, but no worker yet
    screen.startWorker();
    struct Step {
        uint32_t done;
        bool wanted; // after the frame of the step before
        int width;
    } steps[] = {{0, false, 0}, {1, false, 0}, {2, true, 1}, {3, false, 1}, {6, true, 3}, {127, true, 63}, {128, true, 64}};
    for (const Step& step : steps) {
        gate->open = step.done;
        ASSERT_TRUE(waitFor([&] { return screen.getProgress() == step.done; }));
        EXPECT_EQ(screen.needsFrame(), step.wanted) << step.done << " done";
        EXPECT_EQ(frame(screen).fill.z, step.width) << step.done << " done";
        EXPECT_FALSE(screen.needsFrame()) << step.done << " done";
    }
}

TEST_F(PreloaderDisplayTest, HandOverOnceWithTheSummary) {
    PreloaderDisplay& screen = push(2);
    std::shared_ptr<Display> keep = Display::getCurrent();
    screen.startWorker();
    gate->open = 2;
    ASSERT_TRUE(waitFor([&] { return screen.getProgress() == 2; }));
    EXPECT_EQ(frame(screen).fill.z, 64);
    EXPECT_TRUE(screen.handOverIfComplete());
    EXPECT_FALSE(screen.handOverIfComplete());
    ASSERT_EQ(Display::navStack.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MainMenuDisplay>(Display::getCurrent()));
    EXPECT_EQ(keep.use_count(), 1); // released by the stack

    Log::flush();
    std::string log = logText();
    size_t at = log.find("Preloading complete.");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find("Preloading complete.", at + 1), std::string::npos);
    for (const char* label : {"  VRAM usage:            0 B", "  Load time:             ", "  Blocks:                ",
                              "  Items:                 ", "  Fluids:                ", "  Construction recipes:  ",
                              "  Block atlas nodes:     ", "  Voxels in palette:     ", "  Macerator rules:       ",
                              "  Smelting rules:        ", "  Fuel rules:            ", "  World types:           "}) {
        size_t found = log.find(label, at);
        EXPECT_NE(found, std::string::npos) << label;
        at = found == std::string::npos ? at : found;
    }
}

// The game ending while it loads: the screen goes (with the stack) while its
// worker is inside a task; it returns only once that task has ended, so the
// task never runs on after what it uses is torn down.
TEST_F(PreloaderDisplayTest, DestroyedWhileLoadingWaitsForTheRunningTask) {
    std::atomic<bool> destroyed{false}, taskEndedBeforeDestruction{false};
    std::atomic<int> running{0};
    std::vector<PreloaderDisplay::Task> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back([this, &destroyed, &taskEndedBeforeDestruction, &running](std::atomic<uint32_t>& progress) {
            running.fetch_add(1);
            gate->started.fetch_add(1);
            while (gate->open.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (!destroyed) taskEndedBeforeDestruction = true;
            running.fetch_sub(1);
            progress.fetch_add(1);
        });
    Display::navPush<PreloaderDisplay>(std::move(tasks));
    std::weak_ptr<Display> screen = Display::getCurrent();
    static_cast<PreloaderDisplay&>(*Display::getCurrent()).startWorker();
    ASSERT_TRUE(waitFor([&] { return gate->started.load() == 1; }));

    std::thread ending([&] {
        Display::navStack.clear();
        destroyed = true;
    });
    ASSERT_TRUE(waitFor([&] { return screen.expired(); }));
    gate->open = ~0u;
    ending.join();
    EXPECT_TRUE(taskEndedBeforeDestruction);
    EXPECT_EQ(running.load(), 0);
}

TEST_F(PreloaderDisplayTest, EscapeAndClosingTheWindowEndTheGame) {
    PreloaderDisplay& screen = push(1);
    for (SDL_Event event : {sdl::makeKeyEvent(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), sdl::makeQuitEvent()}) {
        running = true;
        screen.onEvent(event);
        EXPECT_FALSE(running);
    }
    EXPECT_EQ(Display::getCurrent().get(), &screen);
}

} // namespace
