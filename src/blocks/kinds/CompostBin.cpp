/*
 * Sets up the block without a face texture of its own and turns each use into a call that opens
 * the compost bin's panel for its position.
 */
#include "blocks/kinds/CompostBin.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MCompostBin.h"

template class MachineBlockMixin<MCompostBin>;

CompostBin::CompostBin(std::string id) : BasicBlock(std::move(id), "Compost Bin", 60, SpriteBlock::noTexture) { withWoodSounds(); }

bool CompostBin::canManuallyDig() { return true; }

void CompostBin::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:CompostBinController", "main:Agriculture", 5);
}
