#pragma once
// Passes items from belts on to other belts by the player's routing.
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/Machine.h"

class MBeltJunction : public Machine, public IBeltMachine, public IDataMachine {
public:
    MBeltJunction(LocalWorld& world, const Position& position);
    ~MBeltJunction() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    Side getDataInputSide() override;
};
