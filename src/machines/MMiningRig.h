#pragma once
// Drills down and sends the ore it finds out.
#include <array>
#include <optional>

#include "World/DataLink.h"
#include "items/ItemFilterState.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MMiningRig : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    // The conditions the rig reports on its data channels.
    enum class Trigger : uint8_t { OutOfSteel = 0, OutOfSpace = 1, OutOfPower = 2 };
    struct Stats {
        int32_t depth = 0;
        int32_t blocksMined = 0;
    };

    MMiningRig(LocalWorld& world, const Position& position);
    ~MMiningRig() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

private:
    // x and y within the layer (0 to 4), z the layer (0 or below).
    Position cursor{0, 0, 0};
    // Mined items, one each, waiting for room in the storage.
    std::vector<ItemStack> mineQueue;
    int32_t pipesLeft = 32;
    int32_t lasers = 1;
    // Dig progress on the current block.
    int32_t progress = 0;
    Stats stats;
    // Which harvested items are kept.
    ItemFilterState filterState;
    bool outOfPower = false;
    std::array<std::optional<DataLink::Channel>, 3> triggerChannels;
};
