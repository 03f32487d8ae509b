#pragma once
// Boils and cooks over fire.
#include "machines/Machine.h"

class MPot : public Machine {
public:
    MPot(LocalWorld& world, const Position& position);
    ~MPot() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    // The pot panel reads these.
    uint32_t temperature = 0;
    // Smelting progress of the current input item.
    uint32_t progress = 0;
    // Burning steps left of the current fuel item, and what it gave.
    uint32_t fuelLeft = 0;
    uint32_t fuelTotal = 0;
};
