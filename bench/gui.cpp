// The cost of the GUI drawing primitives per frame: 10,000 solid rectangles
// and 20,000 glyphs of the generic font (200 lines of 100 characters, a
// colour code before every 20) in a 1600 x 800 window, drawn (a) by the painter into
// a backend that only counts the rectangles (the primitives' own CPU cost)
// and (b) into real frames of the graphics context on Mesa's software Vulkan
// driver. Seven runs per kind, taking turns; medians with the spread
// (min-max) of the wall time, the CPU time of the drawing thread and the CPU
// time of the whole process (lavapipe draws on threads of its own).
// Runs on $DISPLAY when set, else on an Xvfb server of its own.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "platform/Sdl.h"
#include "render/ContextGuiBackend.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/vk/Device.h"
#include "screens/Display.h"
#include "support/WindowBench.h"

namespace {

using namespace benchwindow;

constexpr int runs = 7;
constexpr int paintsPerRun = 200;
constexpr int framesPerRun = 30;
constexpr int rectangles = 10000;
constexpr int lines = 200;
constexpr int lineLength = 100;

// Each line holds 100 printable characters and a colour code (the byte 0x07
// and "rrggbb") before every 20.
std::vector<std::string> makeLines() {
    const char* colours[] = {"ff8040", "40ff80", "8040ff", "ffffff", "c0c040"};
    std::vector<std::string> text;
    for (int line = 0; line < lines; ++line) {
        std::string s;
        for (int i = 0; i < lineLength; ++i) {
            if (i % 20 == 0) s += std::string("\x07") + colours[(line + i / 20) % 5];
            s += static_cast<char>('!' + (line * 7 + i) % 94);
        }
        text.push_back(std::move(s));
    }
    return text;
}

void paint(GuiPainter& painter, const std::vector<std::string>& text) {
    for (int i = 0; i < rectangles; ++i) {
        GuiPainter::color = glm::vec4((i % 7) / 7.0f, (i % 11) / 11.0f, (i % 13) / 13.0f, 0.5f);
        painter.drawRect((i % 100) * 4, (i / 100) * 2, 3, 2);
    }
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    for (int line = 0; line < lines; ++line) painter.drawText(Font::generic, (line % 4) * 10, line, text[line]);
}

class CountingBackend : public GuiBackend {
public:
    uint64_t rects = 0;
    void setViewport(const GuiViewportState&) override {}
    void bindMaterial(const Material&) override {}
    void drawGuiRect(const GuiRectInfo&) override { ++rects; }
};

class BenchScreen : public Display {
public:
    std::function<void(GuiPainter&)> gui;
    void draw(GraphicsContext& context) override {
        context.clearGui(0.1f, 0.1f, 0.2f, 1.0f);
        context.beginGui();
        if (gui) gui(ContextGuiBackend::beginPainter(context));
        context.endGui();
    }
    void update() override {}
};

struct Sample {
    double wall, thread, process; // seconds per frame
};

Sample measure(int frames, const std::function<bool()>& frame) {
    double wall = clockSeconds(CLOCK_MONOTONIC), thread = clockSeconds(CLOCK_THREAD_CPUTIME_ID),
           process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int done = 0; done < frames;) done += frame() ? 1 : 0;
    return {(clockSeconds(CLOCK_MONOTONIC) - wall) / frames, (clockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames,
            (clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames};
}

} // namespace

int main() {
    std::unique_ptr<XServer> server;
    if (!useSoftwareWindowSystem(server)) return 1;
    assets.init();
    std::filesystem::path logPath = std::filesystem::temp_directory_path() / "kelmorvane-bench-gui.log";
    Log::init(logPath.string());
    std::cout.flush();
    int savedOut = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (!sdl::initVideo()) {
        dup2(savedOut, 1);
        std::cerr << "SDL's video did not start\n";
        return 1;
    }

    const std::vector<std::string> text = makeLines();
    std::vector<std::pair<std::string, std::vector<Sample>>> results = {{"painter, counting backend", {}},
                                                                        {"real frame, lavapipe", {}}};
    uint64_t rectsPerPaint = 0;
    std::string device;
    {
        GraphicsContext context;
        device = context.getDevice()->getProperties().deviceName;
        std::atomic<uint32_t> fontProgress{0};
        std::string error = Font::generic.load("generic", fontProgress);
        Display::navPush<BenchScreen>();
        auto* screen = static_cast<BenchScreen*>(Display::navStack.back().get());
        // The font's sheets are uploaded by the first frames.
        while (error.empty() && fontProgress.load() == 0) context.drawFrame();
        if (!error.empty()) {
            dup2(savedOut, 1);
            std::cerr << error << "\n";
            return 1;
        }

        CountingBackend counting;
        GuiPainter painter(counting);
        auto paintOnce = [&] {
            const glm::ivec2 size = context.getGuiSize();
            painter.begin(size.x, size.y, context.getGuiScale());
            paint(painter, text);
            return true;
        };
        paintOnce();
        rectsPerPaint = counting.rects;
        screen->gui = [&](GuiPainter& p) { paint(p, text); };
        measure(5, [&] { return context.drawFrame(); }); // warm-up
        for (int run = 0; run < runs; ++run) {
            results[0].second.push_back(measure(paintsPerRun, paintOnce));
            measure(2, [&] { return context.drawFrame(); }); // both frame slots busy before timing
            results[1].second.push_back(measure(framesPerRun, [&] { return context.drawFrame(); }));
        }
        context.getDevice()->waitIdle();
        Display::navStack.clear();
        ContextGuiBackend::release();
    }
    GraphicsContext::releaseStatics();
    sdl::quit();

    std::cout.flush();
    dup2(savedOut, 1);
    close(savedOut);
    close(null);
    std::printf("GUI primitives per frame: %d rectangles and %d glyphs (%llu backend rectangles), 1600 x 800 "
                "window, %s; median of %d runs (min-max)\n",
                rectangles, lines * lineLength, static_cast<unsigned long long>(rectsPerPaint), device.c_str(), runs);
    std::printf("%-28s %-30s %-30s %-30s\n", "kind", "wall", "CPU, drawing thread", "CPU, process");
    for (const auto& [name, samples] : results) {
        std::vector<double> wall, thread, process;
        for (const Sample& s : samples) {
            wall.push_back(s.wall);
            thread.push_back(s.thread);
            process.push_back(s.process);
        }
        std::printf("%-28s %-30s %-30s %-30s\n", name.c_str(), summary(wall).c_str(), summary(thread).c_str(),
                    summary(process).c_str());
    }
    return 0;
}
