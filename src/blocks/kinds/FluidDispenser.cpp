/*
 * Sets up the dispenser block, whose meta is the output side; the work itself belongs to
 * MFluidDispenser.
 */
#include "blocks/kinds/FluidDispenser.h"

#include "World/LocalWorld.h"
#include "blocks/kinds/MachineBlockRules.h"
#include "machines/MFluidDispenser.h"

// The header declares this instantiation extern, so it has to be made here, where the machine type
// is complete.
template class MachineBlockMixin<MFluidDispenser>;

namespace {

// Names follow the order of Side::all.
std::vector<std::string> outputStateNames() {
    std::vector<std::string> names;
    for (Side side : Side::all) names.push_back(std::string("output") + side.name());
    return names;
}

} // namespace

FluidDispenser::FluidDispenser(std::string id) : SpriteBlock(std::move(id), "Fluid Dispenser", 60, outputStateNames()) {
    withMetalSounds();
}

bool FluidDispenser::canManuallyDig() { return true; }

// XOR 1 swaps the sides of an opposite pair: side 4 gives meta 5.
bool FluidDispenser::canPlace(LocalWorld&, IWorldActor&, Position, Side side, uint8_t& meta) {
    // The output faces away from the block it was placed against.
    meta = static_cast<uint8_t>(side.asNumber() ^ 1);
    return true;
}

void FluidDispenser::onInteract(LocalWorld& world, Player& player, Position position, Side side,
                                const RGBABytes& hit) {
    // The default interaction runs only if the screwdriver did not handle the click.
    if (!MachineBlockRules::tryScrewdriver(world, player, position, MachineBlockRules::Turn::SixFaces))
        Block::onInteract(world, player, position, side, hit);
}
