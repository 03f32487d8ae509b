#pragma once
// Computes data channels from its inputs.
#include <array>

#include "World/DataLink.h"
#include "machines/IDataMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MLogicBox : public Machine, public IDataMachine {
public:
    // The truth functions; the single-input ones read `inputB`.
    enum class Operator : uint8_t { False = 0, True = 1, Copy = 2, Not = 3, And = 4, Or = 5, Xor = 6 };
    // Drives one output channel from one or two input channels.
    struct Operation {
        DataLink::Channel inputA = DataLink::Channel::Channel0;
        Operator op = Operator::False;
        DataLink::Channel inputB = DataLink::Channel::Channel0;
        bool operator==(const Operation&) const = default;
        SERIAL_FIELDS(inputA, op, inputB)
    };
    // Operation k drives output channel k; edited by the panel.
    std::array<Operation, 4> operations;

    MLogicBox(LocalWorld& world, const Position& position);
    ~MLogicBox() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getDataInputSide() override;
};

template<>
struct SerialCodec<MLogicBox::Operator> : EnumSerialCodec<MLogicBox::Operator, uint8_t> {};
