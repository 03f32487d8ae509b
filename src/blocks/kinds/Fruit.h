#pragma once
// Fruit hanging under leaves; it falls (dropping its item) when the leaves go.
#include "blocks/BasicBlock.h"

class Fruit : public BasicBlock {
public:
    Fruit(std::string name, std::string displayName, std::string itemName);

    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;

    const std::string& getItemName() const { return itemName; }

private:
    std::string itemName;
};
