#pragma once
// The first screen: runs the loading tasks in order on one worker thread
// while it draws the game's icon and a progress bar, then logs a summary,
// puts the main menu in its place and lets the client act on its command line.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screens/Display.h"

class GuiPainter;

class PreloaderDisplay : public Display {
public:
    // A loading task adds exactly 1 to the counter, once, when its whole work
    // (a GPU upload it posts included) is done.
    using Task = std::function<void(std::atomic<uint32_t>& progress)>;

    // The game's loading tasks.
    PreloaderDisplay();
    // Other tasks (tests).
    explicit PreloaderDisplay(std::vector<Task> tasks);
    // Stops the worker: it starts no further task, and the one it is running
    // is waited for, so that nothing it uses (the graphics context, the
    // registries) goes away under it.
    ~PreloaderDisplay() override;

    // The first call starts the worker; every call draws the progress, and
    // the call that sees every task done hands over to the main menu.
    void draw(GraphicsContext& context) override;
    void update() override {}
    // The picture changes only with the bar's fill (64 steps), so a frame is
    // drawn only when the fill differs from the one last drawn.
    bool needsFrame() const override;

    // The parts of draw, for a painter in a GUI pass: the worker's start
    // (once), the icon and bar, and the hand-over (once, when complete).
    void startWorker();
    void drawProgress(GuiPainter& ctx);
    bool handOverIfComplete(uint64_t vramBytes = 0);

    // The loading tasks of the game, in loading order.
    static std::vector<Task> makeLoadingTasks();
    // The summary logged when loading is complete, as its lines.
    static std::vector<std::string> makeSummary(double loadSeconds, uint64_t vramBytes);

    uint32_t getProgress() const { return m_loading->progress.load(); }
    size_t getTaskCount() const { return m_loading->tasks.size(); }

private:
    // The bar's width in pixels for the tasks done so far.
    int barFill() const;

    struct Loading {
        std::vector<Task> tasks;
        std::atomic<uint32_t> progress{0};
        std::atomic<bool> stopped{false};
    };
    std::shared_ptr<Loading> m_loading;
    std::thread m_worker;
    bool m_threadStarted = false;
    bool m_handedOver = false;
    int m_drawnFill = -1; // the fill of the last frame, -1 before the first
};
