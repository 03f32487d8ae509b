/*
 * Declares a tool that overrides the digging rule, power, sound and label, and leaves the limit on
 * uses to BasicTool.
 */
#pragma once
// A weak early tool: digs "main:stone" for 32 uses.
#include <string>

#include "items/BasicTool.h"

class Chisel : public BasicTool {
public:
    explicit Chisel(std::string name);

    bool canDig(const ItemStack& stack, const Block& block) const override;
    // The same value for every stack and block.
    float getPowerAgainst(const ItemStack& stack, const Block& block) const override;
    const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const override;
    std::string getDisplayName(const ItemStack& stack) const override;
};
