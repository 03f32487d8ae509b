#pragma once
// Grinds items by hand.
#include "machines/Machine.h"

class MGrindingBowl : public Machine {
public:
    MGrindingBowl(LocalWorld& world, const Position& position);
    ~MGrindingBowl() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // Presses done on the current item.
    uint32_t progress = 0;
};
