#include "blocks/kinds/ConstructTable.h"

#include "entities/Player.h"

ConstructTable::ConstructTable(std::string name)
    : BasicBlock(std::move(name), "Construction Table", 15,
                 std::array<std::string, 6>{"constructTableSide", "constructTableSide", "constructTableSide",
                                            "constructTableSide", "constructTableBottom", "constructTableTop"},
                 fullBox, "constructTableTop") {
    withWoodSounds();
}

bool ConstructTable::canManuallyDig() {
    return true;
}

void ConstructTable::onInteract(LocalWorld&, Player& player, Position, Side, const RGBABytes&) {
    player.achieve("main:Carpentry", 2);
    // The construction panel opens here once players carry controller channels.
}
