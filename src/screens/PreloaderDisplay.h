#pragma once
// The first screen: runs the loading tasks on a worker thread while it draws
// the progress, then puts the main menu in its place.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "screens/Display.h"

class PreloaderDisplay : public Display {
public:
    // A loading task adds exactly 1 to the counter, once, when its work is done.
    using Task = std::function<void(std::atomic<uint32_t>& progress)>;

    PreloaderDisplay();

    void draw(GraphicsContext& context) override;
    void update() override {}

private:
    // Shared with the detached worker, which may outlive the screen.
    struct Loading {
        std::vector<Task> tasks;
        std::atomic<uint32_t> progress{0};
    };
    std::shared_ptr<Loading> m_loading;
    bool m_threadStarted = false;
};
