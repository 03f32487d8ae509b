#pragma once
// Drills down and sends the ore it finds out.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MMiningRig : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    MMiningRig(LocalWorld& world, const Position& position);
    ~MMiningRig() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
};
