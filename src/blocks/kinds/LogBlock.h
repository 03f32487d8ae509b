#pragma once
// A tree log. Bit 0 of the meta marks a log that grew with its tree; such a
// log sometimes also drops the tree's sapling.
#include "blocks/BasicBlock.h"

class LogBlock : public BasicBlock {
public:
    static constexpr uint8_t naturalBit = 1;

    // A texture name "oak" gives the faces "oakLogSide" and "oakLogTopBottom".
    LogBlock(std::string name, std::string displayName, const std::string& texture, std::string saplingName = "");

    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    // Fells a grown tree from one of its logs: every natural log and leaf
    // reachable westwards, eastwards, southwards, northwards and upwards,
    // with the fruit under the leaves, all or nothing.
    bool tryHarvestAt(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;

    const std::string& getSaplingName() const { return saplingName; }

private:
    std::string saplingName;
};
