/*
 * Keeps a two-sided watch between a machine and chunks: each chunk's monitor list holds the
 * machine's position, and the component holds a handle on the chunk. Starting a watch writes both
 * sides, and removing the machine clears the chunks' side. Loading restores the handles alone and
 * relies on isReady to hold the machine back until the chunks are there. Block events then pass
 * through the registered rules and callbacks.
 */
#include "machines/components/ChunkMonitorComponent.h"

#include <algorithm>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

const char* const ChunkMonitorComponent::tagName = "main:chunkMonitorComponent";
uint64_t ChunkMonitorComponent::compId = 0;

ChunkMonitorComponent::ChunkMonitorComponent(Machine& machine) : MachineComponent(machine) {}

ChunkMonitorComponent::~ChunkMonitorComponent() = default;

void ChunkMonitorComponent::monitor(ChunkHandle handle) {
    std::shared_ptr<Chunk> chunk = handle;
    // Checked before readiness, so asking again for a watched chunk returns quietly and adds no
    // second list entry.
    if (isMonitoring(*chunk)) return;
    if (!chunk->isReady()) crash("ChunkMonitorComponent::monitor called on non-ready chunk");
    const Position& at = machine.getPosition();
    chunk->getMonitors().push_back(glm::ivec3(at.x, at.y, at.z));
    monitoredChunks.push_back(std::move(handle));
    // The monitor list is saved with the chunk, so the chunk must be marked or the new entry could
    // be lost.
    machine.getWorld().markNeedsSaving(chunk);
}

// Chunks are matched by position, not by pointer.
bool ChunkMonitorComponent::isMonitoring(const Chunk& chunk) const {
    return std::any_of(monitoredChunks.begin(), monitoredChunks.end(), [&](const ChunkHandle& handle) {
        std::shared_ptr<Chunk> held = handle;
        return held->getPosition() == chunk.getPosition();
    });
}

bool ChunkMonitorComponent::canBreak(const Position& position) {
    // With no rules registered, nothing refuses and the block may be broken.
    for (const CanBreakRule& rule : canBreakRules)
        if (!rule(position)) return false;
    return true;
}

void ChunkMonitorComponent::onBlockChanged(const Position& position, Block& oldBlock, uint8_t oldMeta, Block& newBlock,
                                           uint8_t newMeta) {
    for (const BlockChangedCallback& callback : blockChangedCallbacks)
        callback(position, oldBlock, oldMeta, newBlock, newMeta);
}

// A machine that watches nothing is ready at once.
bool ChunkMonitorComponent::isReady() {
    for (const ChunkHandle& handle : monitoredChunks) {
        std::shared_ptr<Chunk> chunk = handle;
        if (!chunk->isReady()) return false;
    }
    return true;
}

void ChunkMonitorComponent::onRemoving() {
    const Position& at = machine.getPosition();
    glm::ivec3 self(at.x, at.y, at.z);
    for (const ChunkHandle& handle : monitoredChunks) {
        std::shared_ptr<Chunk> chunk = handle;
        // The list of a chunk that is not ready cannot be edited, and going on would leave the
        // removed machine's position in it.
        if (!chunk->isReady()) crash("Trying to un-monitor a chunk which isn't ready");
        std::vector<glm::ivec3>& monitors = chunk->getMonitors();
        auto found = std::find(monitors.begin(), monitors.end(), self);
        if (found == monitors.end()) {
            // A chunk saved apart from the machine's state: nothing to take off.
            Log::warn(formatString("Machine at $+ watched the chunk at $+, which did not list it; nothing to remove.",
                                   at, chunk->getPosition()));
            continue;
        }
        // Erases a single entry, which is enough because monitor adds the position once per chunk.
        monitors.erase(found);
        machine.getWorld().markNeedsSaving(chunk);
    }
}

void ChunkMonitorComponent::serializeState(std::vector<uint8_t>& out) {
    std::vector<glm::ivec3> origins;
    origins.reserve(monitoredChunks.size());
    for (const ChunkHandle& handle : monitoredChunks) {
        std::shared_ptr<Chunk> chunk = handle;
        const Chunk::Position& origin = chunk->getPosition();
        origins.emplace_back(origin.x, origin.y, origin.z);
    }
    serializeInto(out, origins);
}

void ChunkMonitorComponent::deserializeState(const uint8_t* data, size_t length) {
    std::vector<glm::ivec3> origins;
    if (deserialize(data, length, origins) == 0) {
        // Rules and callbacks are untouched by a failed read; the warning leaves a trace of the
        // lost watch.
        Log::warn(formatString("Machine at $+: its watched chunks did not read; it watches none.",
                               machine.getPosition()));
        return;
    }
    for (const glm::ivec3& origin : origins) {
        // Clearing the low four bits gives the chunk's origin, also below zero: 37 becomes 32 and
        // -5 becomes -16.
        Position at(origin.x & ~15, origin.y & ~15, origin.z & ~15);
        ChunkHandle handle = machine.getWorld().requestChunk(at);
        std::shared_ptr<Chunk> chunk = handle;
        // Two listed origins may round down to the same chunk; the second handle is dropped so
        // that the chunk is held once.
        bool known = std::any_of(monitoredChunks.begin(), monitoredChunks.end(), [&](const ChunkHandle& held) {
            return static_cast<std::shared_ptr<Chunk>>(held) == chunk;
        });
        if (!known) monitoredChunks.push_back(std::move(handle));
    }
}
