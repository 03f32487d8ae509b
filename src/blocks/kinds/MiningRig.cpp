/*
 * Lists the steel casing parts that the multi-block base checks on placement, and opens the rig's
 * panel on a click. Four pillars of height 5 are joined by beams at z = 4.
 */
#include "blocks/kinds/MiningRig.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MMiningRig.h"

template class MachineBlockMixin<MMiningRig>;

MiningRig::MiningRig(std::string id) : MultiBlock(std::move(id), "Mining Rig", {"default"}) {
    for (int z = 0; z <= 4; ++z) {
        structure.add(6, 0, z, "main:steelCasing");
        structure.add(0, 6, z, "main:steelCasing");
        structure.add(6, 6, z, "main:steelCasing");
        // The controller stands at 0, 0, 0 itself; a casing demanded there could never be matched.
        if (z != 0) structure.add(0, 0, z, "main:steelCasing");
    }
    for (int i = 1; i <= 5; ++i) {
        structure.add(i, 0, 4, "main:steelCasing");
        structure.add(0, i, 4, "main:steelCasing");
        structure.add(i, 6, 4, "main:steelCasing");
        structure.add(6, i, 4, "main:steelCasing");
    }
    withMetalSounds();
}

bool MiningRig::canManuallyDig() { return true; }

void MiningRig::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:MiningRigController");
}
