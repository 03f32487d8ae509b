/*
 * Decides what a pickaxe digs from the block's name and the tool's wear. Power and sound are the
 * same for every block, so canDig alone tells blocks apart.
 */
#include "items/Pickaxe.h"

#include "blocks/Block.h"
#include "core/Sound.h"

Pickaxe::Pickaxe(std::string name, std::string icon, uint32_t maxUses, float power, std::string displayName,
                 bool excludesOres)
    : BasicTool(std::move(name), std::move(icon), maxUses), power(power), displayName(std::move(displayName)),
      excludesOres(excludesOres) {}

bool Pickaxe::isEffectiveAgainst(const Block& block) const {
    // Tested before `excludesOres`, so that flag does not keep these two from the hard ores. A
    // name ending in "OreX" does not end in "Ore", so the ore test below misses it.
    if ((getName() == "main:steelPickaxe" || getName() == "main:diamondPickaxe") && block.isSuffixed("OreX"))
        return true;
    if (block.isPrefixed("stone"))
        return true;
    if (!excludesOres && block.isSuffixed("Ore"))
        return true;
    return block.isSuffixed("Bricks") || block.getName() == "main:bricks";
}

bool Pickaxe::canDig(const ItemStack& stack, const Block& block) const {
    // Comes before the wear test, so a worn-out pickaxe still digs what a bare hand can.
    if (diggableByHand(block))
        return true;
    return isEffectiveAgainst(block) && !worn(stack);
}

float Pickaxe::getPowerAgainst(const ItemStack&, const Block&) const {
    return power;
}

const Sound& Pickaxe::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::pickaxe;
}

std::string Pickaxe::getDisplayName(const ItemStack&) const {
    return displayName;
}
