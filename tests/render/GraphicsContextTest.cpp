// The graphics context in a real window: Xvfb as the display, lavapipe as
// the device, the validation layer on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <glm/mat4x4.hpp>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "core/WindowHost.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Sampler.h"
#include "render/vk/Swapchain.h"
#include "screens/Display.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"
#include "support/client/GraphicsFixture.h"
#include "support/client/WindowSystem.h"

namespace {

// A screen whose drawing the test chooses; by default a black clear and an empty GUI pass.
class TestScreen : public Display {
public:
    std::function<void(GraphicsContext&)> drawing;
    int draws = 0;
    int updates = 0;
    bool unchanged = false; // the picture is the one last drawn
    bool needsFrame() const override { return !unchanged; }
    void draw(GraphicsContext& context) override {
        ++draws;
        if (drawing) {
            drawing(context);
            return;
        }
        context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        context.beginGui();
        context.endGui();
    }
    void update() override { ++updates; }
};

// A rectangle over the clip-space box (x0, y0) to (x1, y1), its texture
// repeated textureScale times each way.
GuiRectInfo guiRect(float x0, float y0, float x1, float y1, float textureScale, const glm::vec4& color) {
    GuiRectInfo r{};
    r.rectMatrix = glm::mat4(1.0f);
    r.rectMatrix[0][0] = x1 - x0;
    r.rectMatrix[1][1] = y1 - y0;
    r.rectMatrix[3] = glm::vec4(x0, y0, 0, 1);
    r.texMatrix = glm::mat4(1.0f);
    r.texMatrix[0][0] = textureScale;
    r.texMatrix[1][1] = textureScale;
    r.color = color;
    return r;
}

// An image with the descriptor set the GUI pipeline samples it through.
using TestMaterial = GraphicsContext::MaterialImage;

TestMaterial makeMaterial(GraphicsContext& context, uint32_t width, uint32_t height,
                          const std::vector<uint8_t>& rgba, uint32_t flags) {
    return context.uploadMaterialImage(rgba.data(), rgba.size(), width, height, flags);
}

void drawRect(GraphicsContext& context, const TestMaterial& material, const GuiRectInfo& rect) {
    context.cmdbuf().bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, context.guiPipeline(), 0, *material.set);
    context.drawGuiRect(rect);
}

class GraphicsContextTest : public testutil::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
        Display::navStack.clear();
        Display::navPush<TestScreen>();
        screen = static_cast<TestScreen*>(Display::navStack.back().get());
        context = std::make_unique<GraphicsContext>();
    }
    void TearDown() override {
        context.reset();
        Display::navStack.clear();
        platform::setMillisSource(nullptr);
        cwd.reset();
        GraphicsTest::TearDown();
    }

    // Draws until a frame is presented; false if none was within a minute.
    bool presentFrame() {
        return testutil::waitFor([&] { return context->drawFrame(); });
    }
    // Software rendering finishes a frame before presenting it, so a frame
    // still on the GPU is played by unsignalling its slot's fence; an empty
    // submission signals it again.
    void makeSlotBusy(int slot) {
        Vk::Fence& fence = *context->getFrameInFlight(slot).fence;
        ASSERT_TRUE(fence.wait());
        fence.reset();
    }
    void finishSlot(int slot) {
        VkFence fence = context->getFrameInFlight(slot).fence->inner();
        ASSERT_EQ(vkQueueSubmit(context->getDevice()->getGraphicsQueue().inner(), 0, nullptr, fence), VK_SUCCESS);
        ASSERT_TRUE(context->getFrameInFlight(slot).fence->wait());
    }
    std::vector<std::filesystem::path> screenshots() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "screenshots", error))
            files.push_back(entry.path());
        return files;
    }

    std::unique_ptr<testutil::ScopedCwd> cwd;
    TestScreen* screen = nullptr;
    std::unique_ptr<GraphicsContext> context;
};

TEST_F(GraphicsContextTest, TwoFramesInFlightEachWithItsFence) {
    uint64_t start = GraphicsContext::getFrameCounter();
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->getThisFrameIndex(), 0);
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->getThisFrameIndex(), 1);
    EXPECT_EQ(GraphicsContext::getFrameCounter(), start + 2);
    EXPECT_EQ(screen->draws, 2);

    // Slot 0's frame still runs: passes are skipped without waiting, and the
    // slot after it is not taken out of turn.
    makeSlotBusy(0);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(context->drawFrame());
    EXPECT_EQ(GraphicsContext::getFrameCounter(), start + 2);
    EXPECT_EQ(screen->draws, 2);
    EXPECT_EQ(context->getThisFrameIndex(), 0);

    finishSlot(0);
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->getThisFrameIndex(), 0);
    makeSlotBusy(1);
    EXPECT_FALSE(context->drawFrame());
    finishSlot(1);
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->getThisFrameIndex(), 1);
    EXPECT_EQ(GraphicsContext::getFrameCounter(), start + 4);
    EXPECT_EQ(screen->draws, 4);
}

// A frame the GPU is still drawing is presented later, not at submission: on the software driver a
// present waits for the frame, and the loop's world updates would wait with it.
TEST_F(GraphicsContextTest, SubmittingAFrameTheGpuIsStillDrawingReturnsAndItIsPresentedOnceDone) {
    ASSERT_TRUE(presentFrame());
    ASSERT_TRUE(presentFrame());
    // The next frame's commands wait for an event only the test sets.
    VkEventCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
    VkEvent event = VK_NULL_HANDLE;
    const VkDevice device = context->getDevice()->inner();
    ASSERT_EQ(vkCreateEvent(device, &info, nullptr, &event), VK_SUCCESS);
    screen->drawing = [&](GraphicsContext& ctx) {
        vkCmdWaitEvents(ctx.cmdbuf().inner(), 1, &event, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                        0, nullptr, 0, nullptr, 0, nullptr);
        ctx.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        ctx.beginGui();
        ctx.endGui();
        screen->drawing = nullptr;
    };
    const int slot = (context->getThisFrameIndex() + 1) % 2;
    auto drawn = std::async(std::launch::async, [&] { return presentFrame(); });
    const bool returned = drawn.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the frame's submission waited for the GPU";
    EXPECT_FALSE(context->getFrameInFlight(slot).fence->wait(0)); // still drawing
    ASSERT_EQ(vkSetEvent(device, event), VK_SUCCESS);
    EXPECT_TRUE(drawn.get());
    // Once done, the frame is shown and the slots go round as before.
    ASSERT_TRUE(context->getFrameInFlight(slot).fence->wait());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(presentFrame());
    context->getDevice()->waitIdle();
    vkDestroyEvent(device, event, nullptr);
}

// The client's window side on the window's clock, leaving the test window's size alone.
class RunningClockHost : public WindowHost {
public:
    explicit RunningClockHost(GraphicsContext& context) : WindowHost(context) {}
    uint64_t getTicks() override { return sdl::getTicks() - start; }
    void maximizeWindow() override {}

private:
    uint64_t start = sdl::getTicks();
};

// The client's loop while every frame takes the GPU a second (its commands wait for an event a
// stand-in for the GPU sets a second after it is there): no pass waits for a frame past the next
// update, so the world keeps its 62.5 updates a second, and the frames are still shown and timed.
// Nor does the loop spin meanwhile: on a software driver that would take a core from the GPU.
TEST_F(GraphicsContextTest, WorldUpdatesKeepTheirRateWhileEachFrameTakesTheGpuASecond) {
    const VkDevice device = context->getDevice()->inner();
    std::mutex guard;
    std::vector<VkEvent> events;
    screen->drawing = [&](GraphicsContext& ctx) {
        VkEventCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_EVENT_CREATE_INFO;
        VkEvent event = VK_NULL_HANDLE;
        ASSERT_EQ(vkCreateEvent(device, &info, nullptr, &event), VK_SUCCESS);
        {
            std::lock_guard<std::mutex> lock(guard);
            events.push_back(event);
        }
        vkCmdWaitEvents(ctx.cmdbuf().inner(), 1, &event, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                        0, nullptr, 0, nullptr, 0, nullptr);
        ctx.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        ctx.beginGui();
        ctx.endGui();
    };
    std::atomic<bool> stop{false};
    std::thread gpu([&] {
        for (size_t released = 0; !stop;) {
            VkEvent next = VK_NULL_HANDLE;
            {
                std::lock_guard<std::mutex> lock(guard);
                if (released < events.size()) next = events[released];
            }
            if (next == VK_NULL_HANDLE) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (int i = 0; i < 100 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            vkSetEvent(device, next);
            ++released;
        }
    });

    KelmorvaneClient client;
    RunningClockHost host(*context);
    const uint64_t start = sdl::getTicks();
    int passes = 0;
    for (; sdl::getTicks() - start < 5000; ++passes) client.runPass(host);
    const uint64_t elapsed = sdl::getTicks() - start;
    stop = true;
    gpu.join();
    for (VkEvent event : events) vkSetEvent(device, event);
    context->getDevice()->waitIdle();

    EXPECT_FALSE(logHas("Skipped")) << log();
    EXPECT_GE(screen->updates, static_cast<int>(elapsed / KelmorvaneClient::updateStep * 3 / 4));
    EXPECT_GE(screen->draws, 3);
    // About one pass an update; a loop that does not wait makes thousands.
    EXPECT_LE(passes, static_cast<int>(elapsed / KelmorvaneClient::updateStep * 2 + 50));
    if (context->getDevice()->areTimerQueriesEnabled()) {
        EXPECT_GT(context->getGpuFrameTime().getAverage(), 100.0); // the GPU's second per frame, read back
    }
    screen->drawing = nullptr;
    ASSERT_TRUE(presentFrame()); // the slots go round as before
    context->getDevice()->waitIdle();
    for (VkEvent event : events) vkDestroyEvent(device, event, nullptr);
}

// The project clock stands still at a value the test sets.
std::atomic<uint64_t> frozenMillis{0};
uint64_t frozenClock() { return frozenMillis.load(); }

TEST_F(GraphicsContextTest, FrameRunningForTenSecondsEndsTheProcess) {
    frozenMillis = platform::steadyMillis();
    platform::setMillisSource(frozenClock);
    ASSERT_TRUE(presentFrame());
    ASSERT_TRUE(presentFrame());
    // Slot 0 was submitted at the frozen time; 10 s later it may still run.
    makeSlotBusy(0);
    frozenMillis += 10000;
    EXPECT_FALSE(context->drawFrame());
    cwd.reset(); // where the death test's log is found
    std::string log = testutil::crashLogOf([&] {
        frozenMillis += 1;
        context->drawFrame();
    });
    EXPECT_NE(log.find("[CRASH] GPU freeze detected: A single frame has been rendering for more than 10s!"),
              std::string::npos)
        << log;
    finishSlot(0);
}

// Start-up with a window icon of the test's own.
class GraphicsContextStartTest : public testutil::GraphicsTest {};

TEST_F(GraphicsContextStartTest, WindowIconBecomesTheGameIconMaterial) {
    struct Case {
        int size;
        int inkRows;
    };
    // The icon is 64 x 64 whatever the file holds; a smaller file is never read past its end.
    for (Case c : {Case{64, 64}, Case{8, 8}}) {
        testutil::AssetFixture files;
        files.png("logo.png", c.size, c.size, std::vector<std::string>(c.inkRows, std::string(c.size, '#')));
        auto context = std::make_unique<GraphicsContext>();
        const std::vector<uint8_t>& icon = Material::internalGameIcon.getPixels();
        ASSERT_EQ(Material::internalGameIcon.width(), 64);
        ASSERT_EQ(Material::internalGameIcon.height(), 64);
        ASSERT_EQ(icon.size(), 64u * 64 * 4);
        size_t opaque = static_cast<size_t>(c.size) * c.size * 4;
        for (size_t i = 0; i < icon.size(); ++i) ASSERT_EQ(icon[i], i < opaque ? 255 : 0) << c.size << " at " << i;
        EXPECT_EQ(Material::white.getPixels(), (std::vector<uint8_t>{255, 255, 255, 255}));
        context.reset();
        GraphicsContext::releaseStatics();
    }
}

TEST_F(GraphicsContextStartTest, MissingWindowIconEndsTheProcess) {
    testutil::AssetFixture files; // no logo.png
    std::string log = testutil::crashLogOf([] { GraphicsContext context; });
    EXPECT_NE(log.find("[CRASH] Failed to load the window icon `"), std::string::npos) << log;
    EXPECT_NE(log.find("/logo.png`!"), std::string::npos) << log;
}

// The tests with other threads, also run under ThreadSanitizer.
class GraphicsContextThreadsTest : public GraphicsContextTest {};

TEST_F(GraphicsContextThreadsTest, PostedFunctionsRunAtTheStartOfTheNextFramesInPostingOrder) {
    // Four threads post at once; the order in which their posts enter the
    // queue is recorded under the same lock.
    std::mutex lock;
    std::vector<int> posted, ran;
    std::vector<std::string> events;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                std::lock_guard<std::mutex> guard(lock);
                int id = t * 100 + i;
                posted.push_back(id);
                GraphicsContext::onNextFrame([&, id](GraphicsContext&) {
                    ran.push_back(id);
                    events.push_back("run");
                });
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(GraphicsContext::getPendingSubmissions(), 20);
    screen->drawing = [&](GraphicsContext& c) {
        events.push_back("draw");
        c.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        c.beginGui();
        c.endGui();
    };
    // 20 pending: one per frame, each before that frame's drawing (the GPU done with the frame
    // before, so that no pass is skipped).
    for (int frame = 0; frame < 20; ++frame) {
        context->getDevice()->waitIdle();
        ASSERT_TRUE(presentFrame());
    }
    EXPECT_EQ(ran, posted);
    EXPECT_EQ(GraphicsContext::getPendingSubmissions(), 0);
    ASSERT_EQ(events.size(), 40u);
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i], i % 2 == 0 ? "run" : "draw") << i;
}

TEST_F(GraphicsContextTest, BacklogSetsHowManyPostedFunctionsOneFrameRuns) {
    const std::pair<int, int> cases[] = {{1, 1},   {20, 1},  {21, 2},  {100, 2},
                                         {101, 4}, {200, 4}, {201, 8}, {250, 8}};
    for (auto [backlog, budget] : cases) {
        int ran = 0;
        for (int i = 0; i < backlog; ++i) GraphicsContext::onNextFrame([&](GraphicsContext&) { ++ran; });
        context->drawFrame(); // the posted functions run even when the frame is then skipped
        EXPECT_EQ(ran, budget) << backlog << " pending";
        EXPECT_EQ(GraphicsContext::getPendingSubmissions(), backlog - budget);
        // The rest, as later frames would run them.
        while (GraphicsContext::m_asyncCommandQueue.processNextCommand(*context))
            --GraphicsContext::m_numPendingSubmissions;
        EXPECT_EQ(ran, backlog);
    }
}

TEST_F(GraphicsContextThreadsTest, WorkersRecordUploadsThatPostedFunctionsSubmit) {
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const std::shared_ptr<Vk::Device>& device = context->getDevice();
    std::vector<std::shared_ptr<Vk::Buffer>> targets(4);
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            // Each worker records into a command buffer with a pool of its own.
            auto commands = context->createAsyncCommandBuffer();
            auto staging = std::make_shared<Vk::Buffer>(device, 1024, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host);
            targets[t] = std::make_shared<Vk::Buffer>(device, 1024, VK_BUFFER_USAGE_TRANSFER_DST_BIT, host);
            std::memset(staging->hostdata(), 'a' + t, 1024);
            commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
            commands->copyBuffer(*staging, 0, *targets[t], 0, 1024);
            commands->barrier(*targets[t], VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                              VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
            GraphicsContext::onNextFrame([commands, staging, &done](GraphicsContext& c) {
                commands->end();
                Vk::Fence fence(c.getDevice());
                commands->submit(&fence);
                fence.wait();
                ++done;
            });
        });
    }
    for (auto& worker : workers) worker.join();
    // Every frame runs one posted function, drawn or skipped, and each waits for its own submission:
    // frames follow each other without a pause until all four are done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (done < 4 && std::chrono::steady_clock::now() < deadline) context->drawFrame();
    ASSERT_EQ(done, 4);
    for (int t = 0; t < 4; ++t) {
        const char* bytes = static_cast<const char*>(targets[t]->hostdata());
        EXPECT_EQ(std::string(bytes, 1024), std::string(1024, 'a' + t));
    }
}

TEST_F(GraphicsContextTest, ScreenshotHoldsWhatWasDrawn) {
    // A 2 x 2 texture: white, green / blue, black.
    TestMaterial checker = makeMaterial(*context, 2, 2,
                                        {255, 255, 255, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}, 0);
    // A white texel; with the fixed-colour flag only the colour's alpha applies.
    TestMaterial white = makeMaterial(*context, 1, 1, {255, 255, 255, 255}, 0);
    TestMaterial fixed = makeMaterial(*context, 1, 1, {255, 255, 255, 255}, 1);
    screen->drawing = [&](GraphicsContext& c) {
        c.clearGui(1.0f, 0.0f, 0.0f, 1.0f);
        c.beginGui();
        // Top-left quarter: the texture repeated twice each way (clip space -1..0).
        drawRect(c, checker, guiRect(-1, -1, 0, 0, 2, {1, 1, 1, 1}));
        // Top-right quarter: white tinted magenta; bottom-left: yellow with the fixed colour.
        drawRect(c, white, guiRect(0, -1, 1, 0, 1, {1, 0, 1, 1}));
        drawRect(c, fixed, guiRect(-1, 0, 0, 1, 1, {1, 1, 0, 1}));
        c.endGui();
    };
    ASSERT_TRUE(presentFrame());
    // F10 twice within one frame: one screenshot.
    context->requestScreenshot();
    context->requestScreenshot();
    ASSERT_TRUE(presentFrame());
    ASSERT_TRUE(presentFrame());
    EXPECT_TRUE(screenshots().empty()); // read back two frames later, never waited for
    context->getDevice()->waitIdle();
    ASSERT_TRUE(presentFrame());
    ASSERT_TRUE(presentFrame());
    ASSERT_EQ(screenshots().size(), 1u);
    EXPECT_TRUE(logHas("[INFO] Screenshot saved to 'screenshots/screenshot-"));

    testutil::Pixels shot = testutil::readPng(screenshots()[0].string());
    VkExtent2D extent = context->swapchain().getExtent();
    ASSERT_EQ(shot.width, extent.width);
    ASSERT_EQ(shot.height, extent.height);
    // The GUI covers whole GUI pixels of the window.
    uint32_t w = static_cast<uint32_t>(context->getGuiSize().x * context->getGuiScale());
    uint32_t h = static_cast<uint32_t>(context->getGuiSize().y * context->getGuiScale());
    auto expectPixel = [&](uint32_t x, uint32_t y, std::array<uint8_t, 3> rgb) {
        const uint8_t* p = shot.at(x, y);
        EXPECT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255}))
            << "at " << x << ", " << y;
    };
    const std::array<uint8_t, 3> texels[2][2] = {{{255, 255, 255}, {0, 255, 0}}, {{0, 0, 255}, {0, 0, 0}}};
    for (uint32_t cy = 0; cy < 4; ++cy) {
        for (uint32_t cx = 0; cx < 4; ++cx)
            expectPixel(w / 2 * cx / 4 + w / 16, h / 2 * cy / 4 + h / 16, texels[cy % 2][cx % 2]);
    }
    expectPixel(w * 3 / 4, h / 4, {255, 0, 255});
    expectPixel(w / 4, h * 3 / 4, {255, 255, 255});
    expectPixel(w * 3 / 4, h * 3 / 4, {255, 0, 0}); // the clear colour
    context->getDevice()->waitIdle(); // the materials outlive the frames that drew them
}

// A screenshot that cannot be written says so at error level, never that it was saved.
TEST(GraphicsContextScreenshotTest, AFailedWriteIsReportedAsAnError) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    // Two pixels, B, G, R, A: the file holds them as R, G, B, opaque.
    const std::vector<uint8_t> pixels = {10, 20, 30, 0, 40, 50, 60, 128};
    {
        testutil::LogCapture log;
        ASSERT_TRUE(GraphicsContext::saveScreenshot(pixels, 2, 1));
        ASSERT_EQ(log.with("Screenshot saved to 'screenshots/screenshot-").size(), 1u);
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "screenshots"))
            files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        testutil::Pixels shot = testutil::readPng(files[0].string());
        ASSERT_EQ(shot.width, 2u);
        EXPECT_EQ(std::vector<uint8_t>(shot.at(0, 0), shot.at(0, 0) + 8),
                  (std::vector<uint8_t>{30, 20, 10, 255, 60, 50, 40, 255}));
        std::filesystem::remove_all(dir.path() / "screenshots");
    }
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* error;
    } cases[] = {
        {"a file where the folder goes", [] { testutil::writeFile("screenshots", "not a folder"); },
         "Could not save the screenshot: the folder 'screenshots' could not be made"},
        // Nobody, root included, makes files in /proc.
        {"a folder that takes no files", [] { std::filesystem::create_directory_symlink("/proc", "screenshots"); },
         "Could not save the screenshot to 'screenshots/screenshot-"},
    };
    for (const Case& c : cases) {
        c.prepare();
        testutil::LogCapture log;
        EXPECT_FALSE(GraphicsContext::saveScreenshot(pixels, 2, 1)) << c.name;
        EXPECT_TRUE(log.with("Screenshot saved").empty()) << c.name;
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("[ERROR] ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.error), std::string::npos) << lines[0];
        std::filesystem::remove("screenshots");
    }
}

TEST_F(GraphicsContextTest, SwapchainIsRecreatedWhenTheWindowChanges) {
    ASSERT_TRUE(presentFrame());
    // A resize as SDL reports it reaches the context through the screen.
    SDL_SetWindowSize(context->getWindow(), 800, 600);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    screen->onEvent(resized);
    EXPECT_EQ(context->getWindowWidth(), 800);
    EXPECT_EQ(context->getWindowHeight(), 600);
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->swapchain().getExtent().width, 800u);
    EXPECT_EQ(context->swapchain().getExtent().height, 600u);

    // A size change nobody reported: the swapchain no longer fits the window
    // (lavapipe says suboptimal); the frame is drawn and the next one gets a
    // swapchain of the new size.
    SDL_SetWindowSize(context->getWindow(), 640, 480);
    ASSERT_TRUE(presentFrame());
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->swapchain().getExtent().width, 640u);
    EXPECT_EQ(context->swapchain().getExtent().height, 480u);
    VkSwapchainKHR settled = context->swapchain().inner();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->swapchain().inner(), settled); // a fitting swapchain stays

    // A swapchain that gives no image (every image taken and never presented,
    // as good as lost): the pass is skipped and the swapchain re-created;
    // the old one could never give an image again, the new one draws. The
    // last frame drawn is shown first (a pass with nothing new to draw).
    context->getDevice()->waitIdle();
    screen->unchanged = true;
    EXPECT_FALSE(context->drawFrame());
    screen->unchanged = false;
    Vk::Fence acquired(context->getDevice());
    int taken = 0;
    while (context->swapchain().acquireNextImage(0, nullptr, &acquired)) {
        acquired.wait();
        acquired.reset();
        ++taken;
    }
    ASSERT_GT(taken, 0);
    uint64_t frames = GraphicsContext::getFrameCounter();
    int draws = screen->draws;
    EXPECT_FALSE(context->drawFrame());
    EXPECT_EQ(GraphicsContext::getFrameCounter(), frames);
    EXPECT_EQ(screen->draws, draws);
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->swapchain().getExtent().width, 640u);
    EXPECT_EQ(context->swapchain().getExtent().height, 480u);
}

// A screen whose picture has not changed gets no frame, but the posted functions still run; a new
// swapchain's window and a screenshot get one frame each, and a changed picture draws again.
TEST_F(GraphicsContextTest, UnchangedScreenIsDrawnOnlyWhenTheWindowOrAScreenshotNeedsAFrame) {
    screen->unchanged = true;
    ASSERT_TRUE(presentFrame()); // the window shows nothing yet
    EXPECT_EQ(screen->draws, 1);
    context->getDevice()->waitIdle();

    std::atomic<int> ran{0};
    GraphicsContext::onNextFrame([&](GraphicsContext&) { ++ran; });
    const uint64_t frames = GraphicsContext::getFrameCounter();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(context->drawFrame());
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(GraphicsContext::getFrameCounter(), frames);
    EXPECT_EQ(screen->draws, 1);

    // The screenshot's frame, and frames until its slot comes round and the picture is read back.
    context->requestScreenshot();
    ASSERT_TRUE(presentFrame());
    context->getDevice()->waitIdle();
    ASSERT_TRUE(testutil::waitFor([&] {
        context->drawFrame();
        return !screenshots().empty();
    }));
    EXPECT_EQ(screenshots().size(), 1u);
    const int draws = screen->draws;
    EXPECT_GE(draws, 2);
    context->getDevice()->waitIdle();
    EXPECT_FALSE(context->drawFrame());
    EXPECT_EQ(screen->draws, draws);

    SDL_SetWindowSize(context->getWindow(), 800, 600);
    context->onResized();
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(context->swapchain().getExtent().width, 800u);
    EXPECT_EQ(screen->draws, draws + 1);
    context->getDevice()->waitIdle();
    EXPECT_FALSE(context->drawFrame());
    EXPECT_EQ(screen->draws, draws + 1);

    screen->unchanged = false;
    ASSERT_TRUE(presentFrame());
    EXPECT_EQ(screen->draws, draws + 2);
}

TEST_F(GraphicsContextTest, HeldResourcesLiveUntilTheirFrameIsDone) {
    auto resource = std::make_shared<int>(7);
    std::weak_ptr<int> watch = resource;
    bool held = false;
    screen->drawing = [&](GraphicsContext& c) {
        c.holdResource(nullptr); // ignored
        if (!held) c.holdResource(std::move(resource));
        held = true;
        c.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        c.beginGui();
        c.endGui();
    };
    ASSERT_TRUE(presentFrame());
    int slot = context->getThisFrameIndex();
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(presentFrame()); // the other slot
    EXPECT_FALSE(watch.expired());
    context->getDevice()->waitIdle();
    ASSERT_TRUE(presentFrame()); // the first slot again, its fence signalled
    EXPECT_EQ(context->getThisFrameIndex(), slot);
    EXPECT_TRUE(watch.expired());
}

TEST_F(GraphicsContextTest, HundredsOfFramesWithGpuTimes) {
    TestMaterial white = makeMaterial(*context, 1, 1, {255, 255, 255, 255}, 0);
    screen->drawing = [&](GraphicsContext& c) {
        c.clearGui(0.0f, 0.0f, 0.2f, 1.0f);
        c.beginGui();
        for (int i = 0; i < 10; ++i) drawRect(c, white, guiRect(-1 + 0.1f * i, -1, -0.9f + 0.1f * i, 1, 1, {1, 1, 1, 0.5f}));
        c.endGui();
    };
    for (int frame = 0; frame < 300; ++frame) ASSERT_TRUE(presentFrame());
    EXPECT_GE(GraphicsContext::getFrameCounter(), 300u);
    EXPECT_GT(context->getTotalVramUsage(), 0u);
    if (context->getDevice()->areTimerQueriesEnabled()) {
        EXPECT_NE(context->getGpuFrameTime().getAverage(), 0.01); // samples were taken
    }
    context->getDevice()->waitIdle(); // the material outlives the frames that drew it
}

} // namespace

namespace {

// The shaders get only the matrix columns that act on a corner (x, y, 0, 1):
// for any matrices, that gives what the full products give.
TEST(GuiRectPackingTest, PackedColumnsGiveTheFullMatrixProducts) {
    GuiRectInfo info{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            info.rectMatrix[c][r] = 0.5f * (4 * c + r) - 3.0f;
            info.texMatrix[c][r] = 1.0f / (4 * c + r + 1);
        }
    }
    info.color = glm::vec4(0.0f, 0.25f, 0.5f, 0.75f);
    GraphicsContext::GuiPushConstants packed = GraphicsContext::packGuiRect(info);
    static_assert(sizeof packed == 96); // within the 128 bytes every device offers
    for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}) {
        glm::vec4 position = info.rectMatrix * glm::vec4(corner, 0, 1);
        glm::vec4 texture = info.texMatrix * glm::vec4(corner, 0, 1);
        for (int row = 0; row < 4; ++row) {
            EXPECT_FLOAT_EQ(packed.rectX[row] * corner.x + packed.rectY[row] * corner.y + packed.rectOrigin[row],
                            position[row]);
        }
        for (int row = 0; row < 2; ++row) {
            EXPECT_FLOAT_EQ(packed.textureXY[row] * corner.x + packed.textureXY[2 + row] * corner.y +
                                packed.textureOrigin[row],
                            texture[row]);
        }
    }
    EXPECT_EQ(glm::vec4(packed.color[0], packed.color[1], packed.color[2], packed.color[3]), info.color);
}

} // namespace
