#pragma once
// Breaks the block in front of it (anything but air that the world lets go)
// for 10 energy and sends the drops down its belt.
#include "machines/MBlockTaker.h"

class MBlockBreaker : public MBlockTaker {
public:
    static constexpr int energyPerBlock = 10;

    MBlockBreaker(LocalWorld& world, const Position& position);
    ~MBlockBreaker() override;

protected:
    bool tryProduce(const Position& target, std::vector<ItemStack>& out) override;
};
