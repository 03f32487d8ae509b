#pragma once
// The conveyor belt block. Meta bits 0-1 are the direction of travel (West,
// East, South, North); in the sprite states bits 2-3 are the animation frame
// and bit 4 marks a running belt.
#include "blocks/SpriteBlock.h"

class ConveyorBelt : public SpriteBlock {
public:
    explicit ConveyorBelt(std::string name);

    // "inactiveWest0" ... "activeNorth3", built once.
    static const std::vector<std::string>& getStateNames();

    bool canManuallyDig() override;
    // The belt runs the way the actor looks.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
};
