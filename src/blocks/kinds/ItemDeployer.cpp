/*
 * Sets up the deployer's state names, its placement and the screwdriver click that flips the side
 * it acts on.
 */
#include "blocks/kinds/ItemDeployer.h"

#include "blocks/kinds/MachineBlockRules.h"
#include "core/Format.h"
#include "machines/MItemDeployer.h"

template class MachineBlockMixin<MItemDeployer>;

ItemDeployer::ItemDeployer(std::string id) : SpriteBlock(std::move(id), "Item Deployer", 90, getStateNames()) {
    withMetalSounds();
}

// The list is built once, on the first call, and shared afterwards. Index 38 is 32 + 4 + 2:
// inactive, side 2, frame 1, "Pos", so the name joins "inactive", the name of side 2, "1" and
// "Pos".
const std::vector<std::string>& ItemDeployer::getStateNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < 64; ++i)
            list.push_back(formatString("$+$+$+$+", (i & 16) ? "active" : "inactive", Side(i & 3).name(),
                                        (i >> 2) & 3, (i & 32) ? "Pos" : "Neg"));
        return list;
    }();
    return names;
}

bool ItemDeployer::canManuallyDig() { return true; }

bool ItemDeployer::canPlace(LocalWorld&, IWorldActor& actor, Position, Side, uint8_t& meta) {
    return MachineBlockRules::placeFacingAway(actor, meta);
}

void ItemDeployer::onInteract(LocalWorld& world, Player& player, Position position, Side side, const RGBABytes& hit) {
    if (!MachineBlockRules::tryScrewdriver(world, player, position, MachineBlockRules::Turn::ToggleBit5))
        Block::onInteract(world, player, position, side, hit);
}
