#pragma once
// Boils and cooks over fire.
#include "machines/Machine.h"

class MPot : public Machine {
public:
    MPot(LocalWorld& world, const Position& position);
    ~MPot() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
};
