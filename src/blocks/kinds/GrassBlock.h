#pragma once
// Grass: dirt with an open sky. Covering it with an opaque block turns it
// back into dirt at once; broken, it gives dirt.
#include "blocks/BasicBlock.h"

class GrassBlock : public BasicBlock {
public:
    explicit GrassBlock(std::string name);

    bool canManuallyDig() override;
    Sound& getManualDiggingSound() override;
    void getHarvestedStacks(LocalWorld& world, Position position, std::vector<ItemStack>& out) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
};
