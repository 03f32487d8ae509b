/*
 * Declares a block that is both a sprite block and the maker of its own machine, with the input
 * side kept in the meta by placement and turning.
 */
#pragma once
// Refines oil. Meta 0 to 3: the input side; the output is the opposite side.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MOilRefinery;

class OilRefinery : public SpriteBlock, public MachineBlockMixin<MOilRefinery> {
public:
    explicit OilRefinery(std::string id);

    bool canManuallyDig() override;
    // Static because the constructor calls it for the base's arguments, before the object exists.
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MOilRefinery>;
