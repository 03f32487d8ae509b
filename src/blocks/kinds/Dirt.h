#pragma once
// Dirt turns into grass: once placed or changed around, it checks a quarter
// of a day to a day later whether grass lies beside it under an open sky.
#include "blocks/BasicBlock.h"

class Dirt : public BasicBlock {
public:
    explicit Dirt(std::string name);

    static constexpr uint32_t grassCheckCode = 1;

    bool canManuallyDig() override;
    Sound& getManualDiggingSound() override;
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    void onSignal(LocalWorld& world, Position position, uint32_t code) override;

private:
    // Replaces the pending check by one 21600 to 86399 steps ahead.
    void scheduleGrassCheck(LocalWorld& world, Position position);
    void checkForGrass(LocalWorld& world, Position position);
};
