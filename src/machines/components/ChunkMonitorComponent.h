#pragma once
// Lets a machine watch whole chunks: the world asks it before any block in a
// watched chunk is broken and tells it after any block there changed. The
// watch is kept on both ends: the chunk lists the machine's position (saved
// with the chunk) and the component holds a handle on the chunk.
//
// State: u32 chunk count, then each chunk origin as x, y, z (i32). The rules
// and callbacks are registered again by the machine's constructor.
#include <cstdint>
#include <functional>
#include <vector>

#include "World/ChunkHandle.h"
#include "machines/Machine.h"

class Block;
class Chunk;

class ChunkMonitorComponent : public MachineComponent {
public:
    using Position = Machine::Position;
    using CanBreakRule = std::function<bool(const Position&)>;
    using BlockChangedCallback = std::function<void(const Position&, Block&, uint8_t, Block&, uint8_t)>;

    static const char* const tagName;
    static uint64_t compId;

    explicit ChunkMonitorComponent(Machine& machine);
    ~ChunkMonitorComponent() override;

    // Starts watching the handle's chunk, which must be ready; a chunk
    // already watched is not watched twice.
    void monitor(ChunkHandle handle);
    bool isMonitoring(const Chunk& chunk) const;
    void addCanBreakRule(CanBreakRule rule) { canBreakRules.push_back(std::move(rule)); }
    void addBlockChangedCallback(BlockChangedCallback callback) { blockChangedCallbacks.push_back(std::move(callback)); }
    // False at the first rule that refuses.
    bool canBreak(const Position& position);
    void onBlockChanged(const Position& position, Block& oldBlock, uint8_t oldMeta, Block& newBlock, uint8_t newMeta);
    const std::vector<ChunkHandle>& getMonitoredChunks() const { return monitoredChunks; }

    // Every watched chunk is ready.
    bool isReady() override;
    // Takes the machine off every watched chunk's list.
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    // Requests every listed chunk again; the chunks' own lists already name
    // the machine.
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    std::vector<ChunkHandle> monitoredChunks;
    std::vector<CanBreakRule> canBreakRules;
    std::vector<BlockChangedCallback> blockChangedCallbacks;
};
