/*
 * Moves energy in a fixed order on each update: in from the supply battery, in through the input
 * face, then out to the drain battery. The electric component holds the energy and the two stores
 * hold the batteries. The block meta read during an update stays in `seenMeta`, from which later
 * side questions are answered.
 */
#include "machines/MAccumulator.h"

#include "World/LocalWorld.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "progression/ElectronicsMilestone.h"

MAccumulator::MAccumulator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    ItemContainer& container =
        attach<ItemStorageComponent>().container.withStore("supply", 1, battery).withStore("drain", 1, battery);
    supplyStore = &container.store("supply");
    drainStore = &container.store("drain");
}

MAccumulator::~MAccumulator() = default;

int MAccumulator::getEnergy() const {
    return getComponent<ElectricComponent>().getEnergy();
}

// Reads the meta itself while none has been seen, so a side question that comes before the first
// update still gets the real input face.
Side MAccumulator::getInputSide() {
    // A meta past the six faces (a damaged chunk) names no face.
    if (seenMeta == 0xFF) seenMeta = getOwnMeta().value_or(0xFF);
    return Side(seenMeta);
}

void MAccumulator::update() {
    ElectricComponent& electric = getComponent<ElectricComponent>();
    if (electric.getEnergy() < capacity && !supplyStore->cbegin()->isEmpty())
        electric.rechargeFrom(*supplyStore->at(0), capacity);
    // Read again on each update, so a changed meta moves the input face by the next step.
    seenMeta = getOwnMeta().value_or(0xFF);
    Side input = getInputSide();
    // Faces are numbered 0 to 5; a larger meta, or 0xFF for none, skips charging from the network.
    if (input.asNumber() < 6) electric.rechargeFrom(input, capacity);
    if (electric.getEnergy() > 0 && !drainStore->cbegin()->isEmpty()) electric.drainEnergyInto(*drainStore->at(0));
    // Tested after the drain battery has taken its share, so the milestone needs a store that is
    // still full at the end of the step.
    if (electric.getEnergy() == capacity)
        getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey,
                                                                  ElectronicsMilestone::ID, 19);
}

void MAccumulator::serializeState(std::vector<uint8_t>&) {}

void MAccumulator::deserializeState(const uint8_t*, size_t) {}

void MAccumulator::onDeserialized() {
    MachineStateCheck::keepEnergyWithin(*this, capacity);
}

bool MAccumulator::canConnectElectricWire(Side) {
    return true;
}

uint8_t MAccumulator::getElectricWireSides() {
    return IElectricMachine::allSides;
}

bool MAccumulator::canDrainEnergyFromSide(Side side) {
    return side != getInputSide();
}
