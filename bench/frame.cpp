// The cost of a frame of the graphics context in its 1600 x 800 window on
// Mesa's software Vulkan driver: (a) an empty frame (clear and an empty GUI
// pass), (b) the same with one window-sized rectangle drawn through the GUI
// pipeline, (c) with 1,000 small rectangles. Each run presents 500 frames
// after a warm-up; seven runs per kind, taking turns, medians with the
// spread (min-max).
// Times are per presented frame: wall time, CPU time of the render thread
// (what the engine spends recording and submitting) and CPU time of the whole
// process (lavapipe draws on other threads of the same process).
// Runs on $DISPLAY when set, else on an Xvfb server of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Sampler.h"
#include "screens/Display.h"
#include "support/WindowBench.h"

namespace {

using namespace benchwindow;

constexpr int runs = 7;
constexpr int framesPerRun = 500;
constexpr int warmUpFrames = 100;

class BenchScreen : public Display {
public:
    std::function<void(GraphicsContext&)> gui; // drawn inside the GUI pass
    void draw(GraphicsContext& context) override {
        context.clearGui(0.1f, 0.1f, 0.2f, 1.0f);
        context.beginGui();
        if (gui) gui(context);
        context.endGui();
    }
    void update() override {}
};

// A white 1 x 1 image with the descriptor set the GUI pipeline samples.
GraphicsContext::MaterialImage whiteMaterial(GraphicsContext& context) {
    const uint8_t white[4] = {255, 255, 255, 255};
    return context.uploadMaterialImage(white, sizeof white, 1, 1, 0);
}

// A rectangle over the clip-space box (x0, y0) to (x1, y1).
GuiRectInfo rect(float x0, float y0, float x1, float y1, float alpha) {
    GuiRectInfo info{};
    info.rectMatrix = glm::mat4(1.0f);
    info.rectMatrix[0][0] = x1 - x0;
    info.rectMatrix[1][1] = y1 - y0;
    info.rectMatrix[3] = glm::vec4(x0, y0, 0, 1);
    info.texMatrix = glm::mat4(1.0f);
    info.color = glm::vec4(1, 1, 1, alpha);
    return info;
}

struct Sample {
    double wall, thread, process; // seconds per presented frame
};

Sample measure(GraphicsContext& context, int frames) {
    double wall = clockSeconds(CLOCK_MONOTONIC), thread = clockSeconds(CLOCK_THREAD_CPUTIME_ID),
           process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    presentFrames(context, frames);
    return {(clockSeconds(CLOCK_MONOTONIC) - wall) / frames, (clockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames,
            (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames};
}

} // namespace

int main() {
    std::unique_ptr<XServer> server;
    if (!useSoftwareWindowSystem(server)) return 1;
    // The asset tree as the programs find it (the window icon).
    assets.init();

    // The context's start-up log goes to a file only.
    std::filesystem::path logPath = std::filesystem::temp_directory_path() / "kelmorvane-bench-frame.log";
    Log::init(logPath.string());
    std::cout.flush();
    int savedOut = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);

    std::vector<std::pair<std::string, std::vector<Sample>>> results;
    if (!sdl::initVideo()) {
        dup2(savedOut, 1);
        std::cerr << "SDL's video did not start\n";
        return 1;
    }
    std::string device;
    {
        GraphicsContext context;
        device = context.getDevice()->getProperties().deviceName;
        Display::navPush<BenchScreen>();
        auto* screen = static_cast<BenchScreen*>(Display::navStack.back().get());
        GraphicsContext::MaterialImage white = whiteMaterial(context);
        auto bindWhite = [&](GraphicsContext& c) {
            c.cmdbuf().bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, c.guiPipeline(), 0, *white.set);
        };
        struct Kind {
            std::string name;
            std::function<void(GraphicsContext&)> gui;
        };
        std::vector<Kind> kinds = {
            {"empty frame (clear, empty GUI pass)", nullptr},
            {"GUI pipeline, 1 window-sized rectangle",
             [&](GraphicsContext& c) {
                 bindWhite(c);
                 c.drawGuiRect(rect(-1, -1, 1, 1, 0.5f));
             }},
            {"GUI pipeline, 1000 small rectangles",
             [&](GraphicsContext& c) {
                 bindWhite(c);
                 for (int i = 0; i < 1000; ++i) {
                     float x = -1 + 0.05f * static_cast<float>(i % 40), y = -1 + 0.08f * static_cast<float>(i / 40);
                     c.drawGuiRect(rect(x, y, x + 0.04f, y + 0.06f, 0.8f));
                 }
             }},
        };
        // The kinds take turns run by run, so a change in the machine's load
        // falls on all of them alike.
        for (const Kind& kind : kinds) {
            screen->gui = kind.gui;
            measure(context, warmUpFrames);
            results.emplace_back(kind.name, std::vector<Sample>{});
        }
        for (int run = 0; run < runs; ++run) {
            for (size_t k = 0; k < kinds.size(); ++k) {
                screen->gui = kinds[k].gui;
                measure(context, 2); // both frame slots draw this kind before timing starts
                results[k].second.push_back(measure(context, framesPerRun));
            }
        }
        context.getDevice()->waitIdle();
        Display::navStack.clear();
    }
    GraphicsContext::releaseStatics();
    sdl::quit();

    std::cout.flush();
    dup2(savedOut, 1);
    close(savedOut);
    close(null);
    std::printf("Frame of the graphics context, 1600 x 800 window, %s; per presented frame, median of %d runs of %d "
                "frames (min-max)\n",
                device.c_str(), runs, framesPerRun);
    std::printf("%-42s %-30s %-30s %-30s\n", "kind", "wall", "CPU, render thread", "CPU, process");
    for (const auto& [name, samples] : results) {
        std::vector<double> wall, thread, process;
        for (const Sample& s : samples) {
            wall.push_back(s.wall);
            thread.push_back(s.thread);
            process.push_back(s.process);
        }
        std::printf("%-42s %-30s %-30s %-30s\n", name.c_str(), summary(wall).c_str(), summary(thread).c_str(),
                    summary(process).c_str());
    }
    return 0;
}
