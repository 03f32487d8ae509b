#pragma once
// Builds items from recipes with energy.
#include <map>
#include <optional>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MEngineeringTable : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    // The condition the table reports on a data channel.
    enum class Trigger : uint8_t { NotEnoughPower = 0 };

    MEngineeringTable(LocalWorld& world, const Position& position);
    ~MEngineeringTable() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

private:
    // Steps of work done on the current item.
    int32_t progress = 0;
    bool switchedOn = false;
    // The selected recipe; both empty when none is.
    std::vector<ItemStack> inputStacks;
    ItemStack outputStack;
    std::map<Trigger, DataLink::Channel> triggerChannels;
    // Per recipe input, the channel lit while that input is short.
    std::vector<std::optional<DataLink::Channel>> inputItemChannels;
};

template<>
struct SerialCodec<MEngineeringTable::Trigger> : EnumSerialCodec<MEngineeringTable::Trigger, uint8_t> {};
