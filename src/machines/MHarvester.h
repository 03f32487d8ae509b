#pragma once
// Harvests the block in front of it as a farmer would (the block decides
// what it yields and what stays) for 15 energy and sends the yield down its
// belt.
#include "machines/MBlockTaker.h"

class MHarvester : public MBlockTaker {
public:
    static constexpr int energyPerHarvest = 15;

    MHarvester(LocalWorld& world, const Position& position);
    ~MHarvester() override;

    // The harvesting step: the block at the target's harvest, paid when it
    // yields; whether it did.
    bool tryHarvestBlock(std::vector<ItemStack>& out);

protected:
    bool tryProduce(const Position& target, std::vector<ItemStack>& out) override;
};
