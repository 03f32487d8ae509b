#pragma once
// Takes items out of the machine behind it onto a belt.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MItemExtractor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    MItemExtractor(LocalWorld& world, const Position& position);
    ~MItemExtractor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
};
