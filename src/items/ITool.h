/*
 * Defines what a digging tool answers about a stack and a block: whether it can dig, with what
 * power and sound, which positions one dig covers, and what harvesting does.
 */
#pragma once
// Digging tools.
#include <glm/vec3.hpp>
#include <vector>

#include "core/cint.h"

class Block;
class ItemStack;
class LocalWorld;
class Player;
class Sound;

class ITool {
public:
    virtual ~ITool() = default;
    virtual bool canDig(const ItemStack& stack, const Block& block) const = 0;
    virtual float getPowerAgainst(const ItemStack& stack, const Block& block) const = 0;
    virtual const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const = 0;
    virtual void harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const = 0;
    // The blocks one dig takes; the clicked block alone by default.
    virtual void getSelectedBlocks(const ItemStack&, Player&, LocalWorld&, const glm::vec<3, cint<int>>& position,
                                   std::vector<glm::vec<3, cint<int>>>& out) const {
        // Appends without clearing, so a caller that reuses the vector must empty it first.
        out.push_back(position);
    }
};
