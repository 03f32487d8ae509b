#pragma once
// The half-block variant of a sprite block, registered with its base as the
// base's name followed by "Slab". States 0 to 5 ("filled0" to "filled5") lie
// against that face of the cell; state 6 ("full") is two slabs filling it.
#include "blocks/SpriteBlock.h"

class Slab : public SpriteBlock {
public:
    // The base outlives the slab: both live in the registry.
    Slab(std::string name, SpriteBlock& base);

    SpriteBlock& getBase() const { return base; }

private:
    SpriteBlock& base;
};
