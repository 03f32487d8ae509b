/*
 * Lists the casing cells around the controller and opens the panel on a click.
 */
#include "blocks/kinds/Substation.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MSubstation.h"

template class MachineBlockMixin<MSubstation>;

Substation::Substation(std::string id) : MultiBlock(std::move(id), "Substation", {"lvl0", "lvl1", "lvl2", "lvl3"}) {
    // Offsets are relative to the controller, the middle of the y = 0 face; y runs into the
    // building. Of the 45 cells 4 are skipped, which leaves 41 casings.
    for (int z = -2; z <= 2; ++z)
        for (int y = 0; y <= 2; ++y)
            for (int x = -1; x <= 1; ++x) {
                // The controller and the free core.
                if (x == 0 && ((y == 0 && z == 0) || (y == 1 && z >= -1 && z <= 1))) continue;
                structure.add(x, y, z, "main:steelCasing");
            }
    withMetalSounds();
}

bool Substation::canManuallyDig() { return true; }

void Substation::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:SubstationController");
}
