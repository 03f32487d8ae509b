/*
 * Ties the content to the default fluid on the top face of the fluid component: that name decides
 * what is measured, accepted and drained. getMaxFluidToAccept sets it when the first storable
 * fluid is offered, so asking for room also settles the content. The supply and drain containers
 * are served in update, and pipes use the side limits.
 */
#include "machines/MBarrel.h"

#include <climits>

#include "World/LocalWorld.h"
#include "blocks/kinds/Barrel.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "items/IFluidContainingItem.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MBarrel::MBarrel(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<FluidComponent>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    ItemContainer& container = attach<ItemStorageComponent>()
                                    .container.withStore("supply", 1, fluidContainer)
                                    .withStore("drain", 1, fluidContainer);
    supplyStore = &container.store("supply");
    drainStore = &container.store("drain");
}

MBarrel::~MBarrel() = default;

std::string MBarrel::getFluidName() const {
    return getComponent<FluidComponent>().getDefaultFluidOnSide(Side::Top).value_or(std::string());
}

int MBarrel::getFluidAmount() const {
    std::string fluid = getFluidName();
    return fluid.empty() ? 0 : getComponent<FluidComponent>().getFluidAmount(fluid);
}

bool MBarrel::canStoreFluid(const std::string& fluid) {
    const Fluid* kind = fluidRegistry.getFluidByName(fluid);
    // The cast gives null when the block is missing or of another kind. That, or a fluid name the
    // registry does not know, makes the answer false.
    auto* barrel = dynamic_cast<Barrel*>(getWorld().getBlockAt(getPosition()));
    return kind && barrel && barrel->getTier() >= kind->getBarrelTier();
}

void MBarrel::update() {
    FluidComponent& tanks = getComponent<FluidComponent>();
    // Refilling comes first, so fluid gained here can go on into the drain container in the same
    // step.
    if (!supplyStore->cbegin()->isEmpty()) tanks.refillFrom(*supplyStore->at(0));
    if (!drainStore->cbegin()->isEmpty()) {
        std::string fluid = getFluidName();
        if (!fluid.empty() && tanks.getFluidAmount(fluid) > 0) tanks.drainInto(*drainStore->at(0), fluid);
    }
}

void MBarrel::serializeState(std::vector<uint8_t>&) {}

void MBarrel::deserializeState(const uint8_t*, size_t) {}

void MBarrel::onDeserialized() {
    MachineStateCheck::keepFluidsWithin(*this, capacity);
}

bool MBarrel::canConnectFluidPipe(Side side) {
    return side == Side::Top;
}

int MBarrel::getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) {
    // A call without a side is the machine's own use and passes; only a named side has to be the
    // top.
    if (side && *side != Side::Top) return 0;
    if (!canStoreFluid(fluid)) return 0;
    FluidComponent& tanks = getComponent<FluidComponent>();
    // Set only after canStoreFluid agreed, so a fluid above the block's tier does not claim the
    // barrel. Afterwards a different fluid gets 0, even when the tank is empty.
    if (!tanks.getDefaultFluidOnSide(Side::Top)) tanks.setDefaultFluidOnSide(Side::Top, fluid);
    if (*tanks.getDefaultFluidOnSide(Side::Top) != fluid) return 0;
    // With 99400 stored the answer is 600. The lower bound of 0 keeps an amount above the capacity
    // from giving a negative limit.
    return std::max(0, capacity - tanks.getFluidAmount(fluid));
}

int MBarrel::getMaxFluidToRelease(std::optional<Side> side, const std::string&) {
    // INT_MAX means the barrel sets no limit of its own; the stored amount is not looked at here.
    return !side || *side == Side::Top ? INT_MAX : 0;
}
