/*
 * Declares a block that gets its look from SpriteBlock and its machine side from
 * MachineBlockMixin, with the machine type only forward-declared.
 */
#pragma once
// Stores electric energy; meta is the input face, a Side 0 to 5.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MAccumulator;

class Accumulator : public SpriteBlock, public MachineBlockMixin<MAccumulator> {
public:
    explicit Accumulator(std::string id);

    bool canManuallyDig() override;
    // Static because the constructor calls it for a base argument, before the object exists.
    static std::vector<Sprite> makeSprites();
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
};

extern template class MachineBlockMixin<MAccumulator>;
