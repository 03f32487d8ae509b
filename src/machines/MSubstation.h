#pragma once
// Stores large amounts of energy for the wires.
#include <map>

#include "World/DataLink.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MSubstation : public Machine, public IElectricMachine, public IDataMachine {
public:
    // 1: energy below the value; 2: above it; anything else is never true.
    enum class Operator : uint8_t { None = 0, Below = 1, Above = 2 };
    struct Condition {
        Operator op = Operator::None;
        int32_t value = 0;
        SERIAL_FIELDS(op, value)
    };
    struct Stats {
        // Energy gained in the last step, and what left before this one.
        int32_t powerIn = 0;
        int32_t powerOut = 0;
    };

    MSubstation(LocalWorld& world, const Position& position);
    ~MSubstation() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

private:
    Stats stats;
    std::map<DataLink::Channel, Condition> channelConditions;
};

template<>
struct SerialCodec<MSubstation::Operator> : EnumSerialCodec<MSubstation::Operator, uint8_t> {};
