/*
 * Declares the workbench as a sprite block combined with the machine mixin, so one object supplies
 * both the look and the machine side.
 */
#pragma once
// A powered workbench. Meta bits 0-1: the electric input face; bit 2:
// working, written by the machine.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

// A forward declaration is enough for the mixin's argument here.
class MEngineeringTable;

class EngineeringTable : public SpriteBlock, public MachineBlockMixin<MEngineeringTable> {
public:
    explicit EngineeringTable(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

// Pairs with the one explicit instantiation in EngineeringTable.cpp; both must name the same
// machine type.
extern template class MachineBlockMixin<MEngineeringTable>;
