#pragma once
// Runs chemical reactions in its chamber.
#include <array>
#include <map>
#include <string>

#include "World/DataLink.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MChemicalReactor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    // How a condition compares the counted items with its value.
    enum class Comparator : uint8_t {
        Never = 0,
        Less = 1,
        LessOrEqual = 2,
        Equal = 3,
        Greater = 4,
        GreaterOrEqual = 5,
    };
    // Counts the chamber's items like `stack`; an empty stack is never true.
    struct Condition {
        ItemStack stack;
        Comparator comparator = Comparator::Never;
        int32_t value = 0;
        bool operator==(const Condition&) const = default;
        SERIAL_FIELDS(stack, comparator, value)
    };
    // One per data channel, read and written by the panel.
    std::array<Condition, 4> conditions;

    MChemicalReactor(LocalWorld& world, const Position& position);
    ~MChemicalReactor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;

private:
    bool isSwitchedOnPriv = false;
    int32_t temperature = 300;
    // Energy and fluids taken from chamber items and not yet used.
    int32_t bufferedEnergy = 0;
    std::map<std::string, int32_t> bufferedFluids;
};

// One byte; a value that names no comparator fails to decode.
template<>
struct SerialCodec<MChemicalReactor::Comparator> : BoundedEnumSerialCodec<MChemicalReactor::Comparator, 5> {};
