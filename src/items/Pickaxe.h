#pragma once
// Digs stone, stone variants, bricks and (unless it excludes them) ores;
// the steel and diamond pickaxes also dig the hard ores ("...OreX").
#include <string>

#include "items/BasicTool.h"

class Pickaxe : public BasicTool {
public:
    Pickaxe(std::string name, std::string icon, uint32_t maxUses, float power, std::string displayName,
            bool excludesOres);

    bool canDig(const ItemStack& stack, const Block& block) const override;
    float getPowerAgainst(const ItemStack& stack, const Block& block) const override;
    float getPower() const { return power; }
    const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const override;
    std::string getDisplayName(const ItemStack& stack) const override;

private:
    bool isEffectiveAgainst(const Block& block) const;

    float power;
    std::string displayName;
    bool excludesOres;
};
