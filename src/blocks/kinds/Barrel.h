#pragma once
// A fluid barrel in three tiers: 0 wooden, 1 steel, 2 lead.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/SpriteBlock.h"
#include "blocks/kinds/MachineBlockMixin.h"

class MBarrel;

using BarrelTier = uint8_t;

class Barrel : public SpriteBlock, public MachineBlockMixin<MBarrel> {
public:
    Barrel(std::string id, std::string displayName, float hardness, BarrelTier tier);

    bool canManuallyDig() override;
    static std::vector<Sprite> makeSprites(BarrelTier tier);
    // "wooden", "steel", or "lead" for any other tier.
    static const char* tierName(BarrelTier tier);
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) override;
    BarrelTier getTier() const { return tier; }

private:
    BarrelTier tier;
};

extern template class MachineBlockMixin<MBarrel>;
