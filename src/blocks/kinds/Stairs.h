#pragma once
// The stair variant of a sprite block, registered with its base as the
// base's name followed by "Stairs"; states "entryWest", "entryEast",
// "entrySouth" and "entryNorth" (meta 0 to 3), their looks from the design
// script.
#include "blocks/SpriteBlock.h"

class Stairs : public SpriteBlock {
public:
    // The base outlives the stairs: both live in the registry.
    Stairs(std::string name, SpriteBlock& base);

    SpriteBlock& getBase() const { return base; }

private:
    SpriteBlock& base;
};
