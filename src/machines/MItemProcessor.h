#pragma once
// Base of the machines that turn one input item into an output with energy.
#include <map>

#include "World/DataLink.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MItemProcessor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    // The conditions a processor reports on its data channels.
    enum class Trigger : uint8_t { InputEmpty = 0, NotEnoughPower = 1 };

    MItemProcessor(LocalWorld& world, const Position& position);
    ~MItemProcessor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

private:
    // Progress of the item being processed.
    int32_t progress = 0;
    std::map<Trigger, DataLink::Channel> triggerChannels;
};

template<>
struct SerialCodec<MItemProcessor::Trigger> : EnumSerialCodec<MItemProcessor::Trigger, uint8_t> {};
