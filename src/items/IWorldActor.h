#pragma once
// Anything that uses items on the world as a player does: the player, the
// block placer, the item deployer. Not deleted through this interface.
#include <glm/vec3.hpp>
#include <string>

#include "core/Side.h"
#include "core/cint.h"

class IWorldActor {
public:
    // The horizontal face the actor looks towards.
    virtual Side getSideFacing2D() const = 0;
    virtual bool isUsingItemDirectly() const = 0;
    // Told after the actor placed a block.
    virtual void onBlockPlaced(const std::string&, const glm::vec<3, cint<int>>&) {}
    virtual void achieve(const std::string& milestoneId, int achievementBit) = 0;

protected:
    ~IWorldActor() = default;
};
