/*
 * Closes the world in two phases, one step per update: housekeeping until nothing is left to
 * purge, then a wait for the flag that the barrier callback sets on a worker.
 */
#include "screens/ShutdownDisplay.h"

#include "World/World.h"
#include "core/Async.h"
#include "core/Log.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/widgets/Label.h"
#include "platform/Clock.h"

ShutdownDisplay::ShutdownDisplay(std::shared_ptr<World> world)
    : m_world(std::move(world)), m_lastCheck(platform::steadyMillis()) {
    setWidget(new Center(new Column(new Label("Closing world...", glm::vec4(1, 1, 1, 1)))));
}

ShutdownDisplay::~ShutdownDisplay() = default;

void ShutdownDisplay::update() {
    if (m_barrierRequested) {
        if (m_barrierPassed->load()) {
            m_world->doShutdownSanityChecks();
            Display::navPop(); // may destroy this screen: nothing after it
        }
        return;
    }

    // Not reached once the barrier is requested, so this screen starts no further housekeeping
    // behind it.
    m_world->housekeep();

    if (m_world->getPurgeQueueSize() == 0 && m_world->isShutdownReady()) {
        m_barrierRequested = true;
        // Once every worker has found its queues empty, no job queued for the
        // world is still running.
        afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [passed = m_barrierPassed] { passed->store(true); });
        return;
    }

    // Counted from the last dump, not from the start: a purge that takes 35 seconds is dumped
    // about three times.
    uint64_t now = platform::steadyMillis();
    if (now - m_lastCheck > slowPurgeMillis) {
        Log::warn("Chunk purging is taking a very long time, dumping the purge queue...");
        m_world->dumpPurgeQueue();
        Log::debug("The purge timeout will now be reset, will check again soon.");
        m_lastCheck = now;
    }
}
