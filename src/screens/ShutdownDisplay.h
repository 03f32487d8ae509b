#pragma once
// Shown while a world is being closed: keeps the world purging its chunks
// until the queue is empty and the world is ready, waits until no background
// job for it can still be running, checks that no chunk is left and then
// returns to the screen below. Neither Escape nor closing the window
// interrupts it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "screens/WidgetDisplay.h"

class World;

class ShutdownDisplay : public WidgetDisplay {
public:
    explicit ShutdownDisplay(std::shared_ptr<World> world);
    ~ShutdownDisplay() override;

    void update() override;
    void onQuit() override {}

    // How long the queue may take before it is dumped to the log, in ms.
    static constexpr uint64_t slowPurgeMillis = 10000;

private:
    std::shared_ptr<World> m_world; // kept alive until this screen goes
    bool m_barrierRequested = false;
    // Set on a worker thread by the barrier callback. Shared with the
    // callback so a screen destroyed before it runs leaves nothing dangling.
    std::shared_ptr<std::atomic<bool>> m_barrierPassed = std::make_shared<std::atomic<bool>>(false);
    uint64_t m_lastCheck; // project clock, ms
};
