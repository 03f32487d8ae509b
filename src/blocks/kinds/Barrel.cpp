/*
 * A block with one look, its textures picked by tier, that opens a panel when used. The tier is
 * passed to makeSprites as a constructor argument, because the base is built before the tier
 * member is set.
 */
#include "blocks/kinds/Barrel.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MBarrel.h"

template class MachineBlockMixin<MBarrel>;

Barrel::Barrel(std::string id, std::string displayName, float hardness, BarrelTier tier)
    : SpriteBlock(std::move(id), std::move(displayName), hardness, formatString("barrel/$+/side", tierName(tier)),
                  makeSprites(tier)),
      tier(tier) {
    if (tier == 0)
        withWoodSounds();
    else
        withMetalSounds();
}

const char* Barrel::tierName(BarrelTier tier) {
    switch (tier) {
    case 0: return "wooden";
    case 1: return "steel";
    default: return "lead";
    }
}

std::vector<SpriteBlock::Sprite> Barrel::makeSprites(BarrelTier tier) {
    Sprite sprite;
    sprite.faceTextures.fill(formatString("barrel/$+/side", tierName(tier)));
    sprite.faceTextures[Side::Bottom.asNumber()] = formatString("barrel/$+/bottom", tierName(tier));
    sprite.faceTextures[Side::Top.asNumber()] = formatString("barrel/$+/top", tierName(tier));
    // Leaves one voxel free on all four sides but keeps the full height: 6 × 6 × 8 voxels, so the
    // side images show only columns 1 to 6.
    sprite.boxes = {{1, 1, 0, 7, 7, 8}};
    sprite.name = "default";
    // With a single state, every meta modulo 1 is 0 and gives this look.
    return {sprite};
}

bool Barrel::canManuallyDig() { return true; }

void Barrel::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:BarrelController");
}
