#pragma once
// A hanging chain: a thin vertical column, dug by hand.
#include "blocks/SpriteBlock.h"

class Chain : public SpriteBlock {
public:
    explicit Chain(std::string name);

    bool canManuallyDig() override;
};
