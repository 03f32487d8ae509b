/*
 * Turns petrol into stored energy in fixed portions and offers it to one wire side and a battery
 * slot. Each update() first refills the tank from the supply slot, then burns one portion if the
 * switch, petrol and energy room allow, updates the meta and finally charges the drain slot. The
 * facing bits of the meta decide the output side, and a cached copy of that meta answers the
 * wiring questions between steps.
 */
#include "machines/MCombustionGenerator.h"

#include "World/LocalWorld.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "progression/FossilFuelsMilestone.h"
#include "serial/SerialCodec.h"

namespace {
const std::string combustionPetrol = "main:petrol";
} // namespace

MCombustionGenerator::MCombustionGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<AttributionComponent>();
    // Both rules also admit the empty stack, since a slot must be able to stand empty.
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    ItemContainer& container =
        attach<ItemStorageComponent>().container.withStore("supply", 1, fluidContainer).withStore("drain", 1, battery);
    supplyStore = &container.store("supply");
    drainStore = &container.store("drain");
}

MCombustionGenerator::~MCombustionGenerator() = default;

int MCombustionGenerator::getPetrolLevel() const {
    return getComponent<FluidComponent>().getFluidAmount(combustionPetrol);
}

int MCombustionGenerator::getStoredEnergy() const {
    return getComponent<ElectricComponent>().getEnergy();
}

void MCombustionGenerator::update() {
    FluidComponent& tank = getComponent<FluidComponent>();
    ElectricComponent& electric = getComponent<ElectricComponent>();
    // The slot is checked through a const iterator first, so writable access is opened only when
    // there is something to pour.
    if (!supplyStore->cbegin()->isEmpty()) tank.refillFrom(*supplyStore->at(0));
    std::optional<uint8_t> meta = getOwnMeta();
    if (meta) seenMeta = *meta;
    uint8_t m = meta.value_or(0);
    // Starts from the facing alone, so bit 2 goes out in any step that burns nothing.
    uint8_t n = static_cast<uint8_t>(m & 3);
    if (switchedOn && tank.getFluidAmount(combustionPetrol) >= petrolPerStep &&
        electric.getEnergy() <= energyCap - energyPerStep) {
        tank.drainFluid(combustionPetrol, petrolPerStep);
        electric.rechargeBy(energyPerStep, energyCap);
        getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey,
                                                                  FossilFuelsMilestone::ID, 5);
        n = static_cast<uint8_t>(n | 4);
    }
    // The cache follows only a write that succeeded, so it does not drift from the block's real
    // meta.
    if (meta && n != m && setOwnMeta(n, false)) seenMeta = n;
    // Coming after the burn, this lets energy made in this step reach the battery at once.
    if (electric.getEnergy() > 0 && !drainStore->cbegin()->isEmpty()) electric.drainEnergyInto(*drainStore->at(0));
}

void MCombustionGenerator::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn);
}

void MCombustionGenerator::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn);
}

// Holds loaded amounts to the same limits that the burn check and the pipe's offer use.
void MCombustionGenerator::onDeserialized() {
    MachineStateCheck::keepEnergyWithin(*this, energyCap);
    MachineStateCheck::keepFluidsWithin(*this, tankCapacity);
}

void MCombustionGenerator::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:combustionGenerator";
    config.displayName = "Combustion Generator";
    config.componentConfigs[std::string()] = {static_cast<uint8_t>(switchedOn ? 1 : 0)};
}

void MCombustionGenerator::loadMainConfig(const MachineConfig& config, bool) {
    auto found = config.componentConfigs.find(std::string());
    // A missing or empty entry leaves the switch as it was.
    if (found != config.componentConfigs.end() && !found->second.empty()) switchedOn = found->second[0] != 0;
}

bool MCombustionGenerator::canConnectFluidPipe(Side side) {
    return side == Side::Top;
}

int MCombustionGenerator::getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) {
    // A call without a side skips the side test but must still name petrol.
    if ((side && *side != Side::Top) || fluid != combustionPetrol) return 0;
    // At 19950 petrol 50 more are accepted; the floor of 0 keeps an overfull tank from giving a
    // negative answer.
    return std::max(0, tankCapacity - getPetrolLevel());
}

bool MCombustionGenerator::isOutputSide(Side side) {
    // Wiring may ask before the first step has run, so the meta is looked up here once. If it
    // cannot be read, 0xFF stays, no side is an output, and the next question tries again.
    if (seenMeta == 0xFF) seenMeta = getOwnMeta().value_or(0xFF);
    // The burning bit is masked off: meta 6 and meta 2 both name side 2.
    return seenMeta != 0xFF && side.asNumber() == (seenMeta & 3);
}

bool MCombustionGenerator::canConnectElectricWire(Side side) {
    return isOutputSide(side);
}

uint8_t MCombustionGenerator::getElectricWireSides() {
    uint8_t sides = 0;
    // Built from isOutputSide(), so the mask agrees with canConnectElectricWire() and
    // canDrainEnergyFromSide(); it is 0 while the meta is unknown.
    for (Side side : Side::all)
        if (isOutputSide(side)) sides = static_cast<uint8_t>(sides | side.mask());
    return sides;
}

bool MCombustionGenerator::canDrainEnergyFromSide(Side side) {
    return isOutputSide(side);
}
