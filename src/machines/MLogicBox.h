#pragma once
// A small combinational circuit on the data cables: it reads the channels
// lit on its input side (the block's meta value) and lights, on the opposite
// side, up to four channels, channel k computed by operation k from one or
// two input channels. The result for each of the 16 input sets is kept in a
// lookup table, rebuilt whenever the operations change.
//
// State and settings: the four operations, each input A, operator, input B
// (one byte each).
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
    // Operation k drives output channel k; edited by the panel, which calls
    // updateLookupTable after each change.
    std::array<Operation, 4> operations;

    MLogicBox(LocalWorld& world, const Position& position);
    ~MLogicBox() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    Side getDataInputSide() override;
    Side getDataOutputSide() override;
    // The table's entry for the inputs the data cable saw last.
    DataLink::Channels getActiveChannels() override;

    void updateLookupTable();
    bool isChannelOpListSame(const std::array<Operation, 4>& other) const { return operations == other; }
    // One operator's truth function; an unknown operator is false (and
    // logged by the box's own evaluations).
    static bool computeOutput(bool a, Operator op, bool b);
    DataLink::Channels computeCombinedOutput(DataLink::Channels inputs);

private:
    // Byte i: the outputs for input set 2i (low four bits) and 2i + 1 (high).
    std::array<uint8_t, 8> lookupTable{};
};

template<>
struct SerialCodec<MLogicBox::Operator> : EnumSerialCodec<MLogicBox::Operator, uint8_t> {};
