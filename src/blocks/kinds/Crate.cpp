/*
 * Sets up a wooden block with one texture for its four sides and another for top and bottom, and
 * opens the crate's panel on use.
 */
#include "blocks/kinds/Crate.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MCrate.h"

// Instantiated here, where MCrate's header is included.
template class MachineBlockMixin<MCrate>;

Crate::Crate(std::string id)
    : BasicBlock(std::move(id), "Crate", 90,
                 std::array<std::string, 6>{"crateSide", "crateSide", "crateSide", "crateSide", "crateTopBottom",
                                            "crateTopBottom"}) {
    withWoodSounds();
}

bool Crate::canManuallyDig() { return true; }

void Crate::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:CrateController", "main:Carpentry", 8);
}
