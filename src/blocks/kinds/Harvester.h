#pragma once
// Harvests the block on its side meta XOR 1. Meta bits 0-1: facing; bits
// 2-3: its belt's frame; bit 4: active.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MHarvester;

class Harvester : public SpriteBlock, public MachineBlockMixin<MHarvester> {
public:
    explicit Harvester(std::string id);

    bool canManuallyDig() override;
    // 32 names in meta order, as the block breaker's.
    static const std::vector<std::string>& getStateNames();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
};

extern template class MachineBlockMixin<MHarvester>;
