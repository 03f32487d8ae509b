/*
 * Sets up the looks and metal sounds of the incinerator; its machine, MIncinerator, comes through
 * the mixin.
 */
#include "blocks/kinds/Incinerator.h"

#include "machines/MIncinerator.h"

// Pairs with the extern declaration in the header.
template class MachineBlockMixin<MIncinerator>;

Incinerator::Incinerator(std::string id)
    : BasicBlock(std::move(id), "Incinerator", 90,
                 std::array<std::string, 6>{"incinerator/side", "incinerator/side", "incinerator/side",
                                            "incinerator/side", "incinerator/bottom", "incinerator/top"},
                 fullBox, "incinerator/icon") {
    withMetalSounds();
}

bool Incinerator::canManuallyDig() { return true; }
