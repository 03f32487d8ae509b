#pragma once
// Passes items from belts on to other belts by the player's routing.
#include <optional>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MBeltJunction : public Machine, public IBeltMachine, public IDataMachine {
public:
    // The side belts (negative and positive along the other axis) and straight on.
    enum class OutputBelt : uint8_t { Negative = 0, Positive = 1, Default = 2 };
    // Sends every interval-th stack of its kind that `refStack` merges (an
    // empty one merges all) to `outputBelt`, while its channel, if any, is on.
    struct Rule {
        std::optional<DataLink::Channel> controlChannel;
        uint32_t interval = 1;
        ItemStack refStack;
        OutputBelt outputBelt = OutputBelt::Default;
        SERIAL_FIELDS(controlChannel, interval, refStack, outputBelt)
    };
    // Stacks of one kind sent to each output.
    struct ItemStats {
        ItemStack stack;
        uint64_t countNeg = 0;
        uint64_t countPos = 0;
        uint64_t countDefault = 0;
        SERIAL_FIELDS(stack, countNeg, countPos, countDefault)
    };
    struct Stats {
        std::vector<ItemStats> itemStats;
        uint64_t total = 0;
        SERIAL_FIELDS(itemStats, total)
    };

    MBeltJunction(LocalWorld& world, const Position& position);
    ~MBeltJunction() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getDataInputSide() override;

private:
    std::vector<Rule> rules;
    Stats stats;
};

// One byte; a value that names no output fails to decode.
template<>
struct SerialCodec<MBeltJunction::OutputBelt> : BoundedEnumSerialCodec<MBeltJunction::OutputBelt, 2> {};
