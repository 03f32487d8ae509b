#pragma once
// Stores items, filled and emptied by belts.
#include "machines/IBeltMachine.h"
#include "machines/Machine.h"

class MCrate : public Machine, public IBeltMachine {
public:
    MCrate(LocalWorld& world, const Position& position);
    ~MCrate() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
};
