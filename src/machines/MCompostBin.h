#pragma once
// Turns plant matter into compost.
#include "machines/Machine.h"

class MCompostBin : public Machine {
public:
    MCompostBin(LocalWorld& world, const Position& position);
    ~MCompostBin() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
};
