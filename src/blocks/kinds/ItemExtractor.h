#pragma once
// Pulls items out of the store at its back. Meta bits 0-1: the output side
// (the back is side XOR 1); bit 2: running.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MItemExtractor;

class ItemExtractor : public SpriteBlock, public MachineBlockMixin<MItemExtractor> {
public:
    explicit ItemExtractor(std::string id);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites();
    // Only against a casing or a machine that takes an extractor on that side.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    Sound& getBackgroundSound(uint8_t meta) override;
};

extern template class MachineBlockMixin<MItemExtractor>;
