#pragma once
// Uses the items arriving on its belt on the world. Meta bits 0-1: facing;
// bits 2-3: its belt's frame; bit 5: which side at right angles it acts on.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MItemDeployer;

class ItemDeployer : public SpriteBlock, public MachineBlockMixin<MItemDeployer> {
public:
    explicit ItemDeployer(std::string id);

    bool canManuallyDig() override;
    // 64 names in meta order: the harvester's three parts, then "Pos" or
    // "Neg" from bit 5.
    static const std::vector<std::string>& getStateNames();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MItemDeployer>;
