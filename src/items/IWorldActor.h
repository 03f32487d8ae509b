#pragma once
// Anything that uses items on the world like a player: the player, and the
// machines that place blocks and deploy items.
#include <string>
#include <glm/vec3.hpp>

#include "core/Side.h"
#include "core/cint.h"

class IWorldActor {
public:
    // The horizontal side the actor faces (West, East, South or North).
    virtual Side getSideFacing2D() = 0;
    virtual bool isUsingItemDirectly() = 0;
    // Told after the actor placed a block.
    virtual void onBlockPlaced(const std::string& blockName, glm::vec<3, cint<int>> position);
    virtual void achieve(const std::string& milestoneId, int achievementBit) = 0;

protected:
    ~IWorldActor() = default;
};
