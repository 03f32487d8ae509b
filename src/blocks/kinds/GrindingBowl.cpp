/*
 * Sets up the grinding bowl's shape and opens its panel on interaction, while MGrindingBowl is
 * attached through the mixin.
 */
#include "blocks/kinds/GrindingBowl.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MGrindingBowl.h"

template class MachineBlockMixin<MGrindingBowl>;

// The box ends at z = 4 of 8, which makes the block half as high as a full one.
GrindingBowl::GrindingBowl(std::string id)
    : BasicBlock(std::move(id), "Grinding bowl", 60,
                 std::array<std::string, 6>{"grindingBowlSide", "grindingBowlSide", "grindingBowlSide",
                                            "grindingBowlSide", "clay", "grindingBowlTop"},
                 BoundingBox<int>{0, 0, 0, 8, 8, 4}) {}

bool GrindingBowl::canManuallyDig() { return true; }

void GrindingBowl::onInteract(LocalWorld& world, Player& player, Position position, Side, const RGBABytes&) {
    MachineBlockRules::openPanel(world, player, position, "main:GrindingBowlController", "main:BrickByBrick", 1);
}
