#pragma once
// The construction table: using it opens the construction panel.
#include "blocks/BasicBlock.h"

class ConstructTable : public BasicBlock {
public:
    explicit ConstructTable(std::string name);

    bool canManuallyDig() override;
    void onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& color) override;
};
