#pragma once
// A 60-slot store ("items") that belts fill and item extractors empty.
#include "machines/IBeltMachine.h"
#include "machines/Machine.h"

class MCrate : public Machine, public IBeltMachine {
public:
    MCrate(LocalWorld& world, const Position& position);
    ~MCrate() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

    // Into the store as far as it fits; the crate sounds when it took all.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;
};
