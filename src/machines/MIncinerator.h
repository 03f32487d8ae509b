#pragma once
// Destroys the items its belts bring.
#include "machines/IBeltMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MIncinerator : public Machine, public IElectricMachine, public IBeltMachine {
public:
    MIncinerator(LocalWorld& world, const Position& position);
    ~MIncinerator() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
};
