#pragma once
// The core of a mining rig: powered through its structure's energy input,
// it digs a 5 x 5 shaft below the structure one block at a time in a
// serpentine, each layer the other way round. Harvests that pass its filter
// queue as single items for its 30-slot storage; lasers in the storage make
// it faster and hungrier, steel ingots become 24 more layers of pipe. It
// holds the chunk of the block it digs, and stops above the bottom edge of
// the coordinates instead of wrapping round to the top. A drill-head entity
// shows it in the world.
//
// State: cursor (3 x i32), queue (u32 count, stacks), pipes, lasers,
// progress (i32 each), statistics (u32 length 8, depth and blocks mined as
// i32), filter settings, u8 out of power, three optional trigger channels.
#include <array>
#include <memory>
#include <optional>

#include "World/ChunkHandle.h"
#include "World/DataLink.h"
#include "core/BoundingBox.h"
#include "items/ItemFilterByStack.h"
#include "items/ItemFilterState.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class ItemStore;
class MiningRigEntity;

class MMiningRig : public Machine, public IBeltMachine, public IElectricMachine, public IDataMachine {
public:
    // The conditions the rig reports on its data channels.
    enum class Trigger : uint8_t { OutOfSteel = 0, OutOfSpace = 1, OutOfPower = 2 };
    struct Stats {
        int32_t depth = 0;
        int32_t blocksMined = 0;
        bool operator==(const Stats&) const = default;
        SERIAL_FIELDS(depth, blocksMined)
    };
    static constexpr int maxLasers = 64;
    static constexpr int pipesPerSteel = 24;
    // Bounds of a stored state beyond which it is damaged.
    static constexpr int32_t maxStoredPipes = 1'000'000;
    static constexpr int32_t maxStoredProgress = 1'000'000;
    static constexpr size_t maxStoredQueue = 4096;

    MMiningRig(LocalWorld& world, const Position& position);
    ~MMiningRig() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    // A state out of range (cursor outside the layer or above it or past the
    // bottom edge, lasers outside 1 to 64, pipes, progress or counts
    // negative or huge, a queue too long) is logged and leaves the rig at its
    // defaults; a queue that read keeps its items.
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    // Belts fill the storage.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;
    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
    DataLink::Channels getActiveChannels() override;

    bool isTriggerActive(Trigger trigger) const;
    void checkTrigger(DataLink::Channels& channels, Trigger trigger) const;
    // The block the cursor points at.
    Position getDrillPos();
    // The drill's frame over the shaft, maximum exclusive.
    BoundingBox<cint<int>> getDrillAreaBB();
    void checkPipes();
    void checkMineQueue();
    ItemStore& storage();

    const Position& getCursor() const { return cursor; }
    void setCursor(const Position& value) { cursor = value; }
    int32_t getPipesLeft() const { return pipesLeft; }
    void setPipesLeft(int32_t value) { pipesLeft = value; }
    int32_t getLasers() const { return lasers; }
    int32_t getProgress() const { return progress; }
    const Stats& getStats() const { return stats; }
    const std::vector<ItemStack>& getMineQueue() const { return mineQueue; }
    ItemFilterState& getFilterState() { return filterState; }
    const std::array<std::optional<DataLink::Channel>, 3>& getTriggerChannels() const { return triggerChannels; }
    void setTriggerChannel(Trigger trigger, std::optional<DataLink::Channel> channel) {
        triggerChannels[static_cast<size_t>(trigger)] = channel;
    }
    bool isOutOfPower() const { return outOfPower; }
    const std::shared_ptr<MiningRigEntity>& getDrillHead() const { return drillHead; }
    // Whether the cursor's layer lies past the bottom edge of the
    // coordinates (or so deep that its depth no longer counts): the rig
    // digs no further.
    bool isAtWorldEdge() const;

private:
    // The target of the cursor relative to the rig.
    Position targetOffset();
    // Takes the cost from the structure's energy input through the store.
    bool payEnergy(int cost);

    ItemFilterByStack laserFilter;
    ItemFilterByStack steelFilter;
    // Mined items, one each, waiting for room in the storage.
    std::vector<ItemStack> mineQueue;
    // x and y within the layer (0 to 4), z the layer (0 or below).
    Position cursor{0, 0, 0};
    int32_t pipesLeft = 32;
    int32_t lasers = 1;
    // Dig progress on the current block.
    int32_t progress = 0;
    Stats stats;
    // Which harvested items are kept.
    ItemFilterState filterState;
    std::array<std::optional<DataLink::Channel>, 3> triggerChannels;
    bool outOfPower = false;
    std::shared_ptr<MiningRigEntity> drillHead;
    // The chunk of the block being dug, held while the rig works on it so
    // that asking for it each step does not start its load again.
    std::optional<ChunkHandle> targetChunk;
    Position targetChunkCorner{0, 0, 0};
};

// One byte; a value that names no trigger still decodes, for the callers to refuse.
template<>
struct SerialCodec<MMiningRig::Trigger> : EnumSerialCodec<MMiningRig::Trigger, uint8_t> {};
