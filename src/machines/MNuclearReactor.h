#pragma once
// Makes heat and energy from fuel rods.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/IFluidMachine.h"
#include "machines/Machine.h"

class MNuclearReactor : public Machine, public IElectricMachine, public IBeltMachine, public IFluidMachine, public IDataMachine {
public:
    MNuclearReactor(LocalWorld& world, const Position& position);
    ~MNuclearReactor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    bool canConnectFluidPipe(Side side) override;
    Side getDataInputSide() override;
};
