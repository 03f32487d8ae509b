#pragma once
// Runs chemical reactions in its chamber.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class MChemicalReactor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    MChemicalReactor(LocalWorld& world, const Position& position);
    ~MChemicalReactor() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
};
