#pragma once
// Computes data channels from its inputs.
#include "machines/IDataMachine.h"
#include "machines/Machine.h"

class MLogicBox : public Machine, public IDataMachine {
public:
    MLogicBox(LocalWorld& world, const Position& position);
    ~MLogicBox() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getDataInputSide() override;
};
