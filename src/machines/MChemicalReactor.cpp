/*
 * Simulates a reactor whose chamber items heat it, feed it energy and react with each other.
 * update() lets the reactor items act, cools, checks for burn-out, runs the due reactions and then
 * shows the heat in the meta. The chamber's update callback keeps three per-slot pointer tables
 * current, so the step loops need not ask each item what it is. Energy pulled from the chamber
 * passes through a buffer that is saved with the temperature, the fluids, the switch and the
 * conditions.
 */
#include "machines/MChemicalReactor.h"

#include <cmath>

#include "World/ElectricLink.h"
#include "World/LocalWorld.h"
#include "content/ChemicalReactionRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "items/IChemicalReactorComponent.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

MChemicalReactor::MChemicalReactor(LocalWorld& world, const Position& position)
    : Machine(world, position),
      reactorComponents(chamberSlots, nullptr),
      energyItems(chamberSlots, nullptr),
      fluidItems(chamberSlots, nullptr) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<DataCableComponent>();
    ItemContainer& container = attach<ItemStorageComponent>().container.withStore("chamber", chamberSlots);
    // Keeps the pointer tables matched to the chamber. Item code reached through a stale pointer
    // would be run on another item's stack.
    container.withStackUpdatedCallback(
        [this](const std::string&, int slot, const ItemStack& stack) { cacheSlot(slot, stack); });
    chamberStore = &container.store("chamber");
    attach<BeltComponent>().withExtractionStore("chamber", "Chemical Reactor Chamber");
}

MChemicalReactor::~MChemicalReactor() = default;

ItemStore& MChemicalReactor::chamber() {
    return *chamberStore;
}

void MChemicalReactor::cacheSlot(int slot, const ItemStack& stack) {
    // Slots outside 0 to 35 are ignored. An empty slot gets null in all three tables, while one
    // item may fill several of them.
    if (slot < 0 || slot >= static_cast<int>(reactorComponents.size())) return;
    size_t at = static_cast<size_t>(slot);
    bool empty = stack.isEmpty();
    reactorComponents[at] = empty ? nullptr : stack.getItemAs<IChemicalReactorComponent>();
    energyItems[at] = empty ? nullptr : stack.getItemAs<IEnergyContainingItem>();
    fluidItems[at] = empty ? nullptr : stack.getItemAs<IFluidContainingItem>();
}

// Refreshes every slot after loading, so the tables do not depend on the callback having run while
// the chamber was read.
void MChemicalReactor::onDeserialized() {
    int slot = 0;
    for (const ItemStack& stack : std::as_const(chamber())) cacheSlot(slot++, stack);
}

void MChemicalReactor::update() {
    if (isSwitchedOnPriv) updateReactorComponents();
    // Cooling comes before the burn-out test, so a short overshoot can be survived: 10405 K cools
    // by 1011 to 9394 K and the reactor lives on.
    coolDown();
    if (temperature > burnOutTemperature) {
        getWorld().playSound(Sound::chemicalReactorOverheated, getPosition(), glm::vec3(0));
        getWorld().setBlockAt(getPosition(), "main:burntChemicalReactor", 0, true);
        // The block here has just been replaced, so running on would react in a destroyed reactor
        // and write its meta onto the burnt block.
        return;
    }
    runReactions();
    updateMetadata();
}

void MChemicalReactor::updateReactorComponents() {
    for (int slot = 0; slot < chamber().getNumSlots(); ++slot) {
        const IChemicalReactorComponent* component = reactorComponents[static_cast<size_t>(slot)];
        if (!component) continue;
        // Reached through the store, so that what the item does to its
        // stack is told when the access ends.
        ItemStore::iterator stack = chamber().at(slot);
        component->updateChemicalReactor(*stack, *this);
    }
}

// Closes about a tenth of the gap to 300 K per step, from either side. Rounding down makes cooling
// a little quicker than warming: 315 K goes to 313, while 285 K only goes to 286.
void MChemicalReactor::coolDown() {
    if (temperature == roomTemperature) return;
    float d = static_cast<float>(roomTemperature - temperature) * 0.1f;
    int step;
    // Less than 10 K below room temperature the floor would be 0 and the reactor would never get
    // there; a whole degree is added instead, so 295 K becomes 296.
    if (d > 0 && d < 1)
        step = 1;
    else if (d < 0 && d > -1)
        step = -1;
    else
        step = static_cast<int>(std::floor(d));
    temperature += step;
}

void MChemicalReactor::runReactions() {
    const uint64_t time = getWorld().getWorldTime();
    for (const ChemicalReaction& reaction : chemicalReactionRegistry.list()) {
        // The duration test also keeps the modulo below from dividing by zero.
        if (temperature < reaction.temperature || reaction.duration <= 0) continue;
        // The world clock sets the beat, not the time since the reactor got hot: a duration of 20
        // fires at times 40 and 60, whatever happened between.
        if (time % static_cast<uint64_t>(reaction.duration) != 0) continue;
        // Reactions run in registry order, and each sees the items and fluids the earlier ones
        // left.
        if (reaction.canBeMade(chamber(), bufferedFluids)) reaction.make(chamber(), bufferedFluids);
    }
}

void MChemicalReactor::updateMetadata() {
    std::optional<uint8_t> meta = getOwnMeta();
    if (!meta) return;
    // Keeps the two low bits and sets bit 2 when hot: meta 2 becomes 6 at 451 K and is 2 at 450 K.
    uint8_t next = static_cast<uint8_t>((*meta & 3) | (temperature > hotTemperature ? 4 : 0));
    if (next != *meta) setOwnMeta(next, false);
}

int MChemicalReactor::drainEnergy(int amount) {
    if (amount <= 0) return 0;
    if (bufferedEnergy < amount) {
        for (int slot = 0; slot < chamber().getNumSlots() && bufferedEnergy < amount; ++slot) {
            const IEnergyContainingItem* item = energyItems[static_cast<size_t>(slot)];
            if (!item) continue;
            ItemStore::iterator stack = chamber().at(slot);
            // Asks only for what is still missing. With 30 buffered and 100 wanted, a first item
            // giving 50 leaves 20 to ask of the next.
            bufferedEnergy += item->pullEnergy(*stack, amount - bufferedEnergy);
        }
    }
    // The chamber may run dry first, so the caller must use the returned amount, not the one it
    // asked for.
    int handed = std::min(bufferedEnergy, amount);
    bufferedEnergy -= handed;
    return handed;
}

int MChemicalReactor::drainEnergyInput(int amount) {
    std::shared_ptr<ElectricLink> link = getComponent<MultiBlockComponent>().getEnergyInput();
    return link && amount > 0 ? link->drainEnergy(amount) : 0;
}

bool MChemicalReactor::isComparisonTrue(int left, Comparator comparator, int right) {
    switch (comparator) {
    case Comparator::Never: return false;
    case Comparator::Less: return left < right;
    case Comparator::LessOrEqual: return left <= right;
    case Comparator::Equal: return left == right;
    case Comparator::Greater: return left > right;
    case Comparator::GreaterOrEqual: return left >= right;
    }
    // Reached only by a value outside the enum; the bounded codec keeps such values from being
    // loaded.
    crash(formatString("Invalid comparator in chemical reactor: $+", static_cast<int>(comparator)));
}

bool MChemicalReactor::isConditionTrue(const Condition& condition) const {
    if (condition.stack.isEmpty()) return false;
    return isComparisonTrue(chamberStore->countItems(condition.stack), condition.comparator, condition.value);
}

DataLink::Channels MChemicalReactor::getActiveChannels() {
    DataLink::Channels channels;
    for (size_t k = 0; k < conditions.size(); ++k)
        if (isConditionTrue(conditions[k])) channels += static_cast<DataLink::Channel>(k);
    return channels;
}

void MChemicalReactor::onDataInputVerb(const std::string& verb) {
    if (verb == "TurnOn")
        isSwitchedOnPriv = true;
    else if (verb == "TurnOff")
        isSwitchedOnPriv = false;
    else
        Log::warn(formatString("MChemicalReactor::onDataInputVerb(): received an unknown verb '$+'", verb));
}

void MChemicalReactor::serializeState(std::vector<uint8_t>& out) {
    // The order must match deserializeState(), which reads the fields back one after another.
    serializeInto(out, isSwitchedOnPriv, temperature, bufferedEnergy, bufferedFluids, conditions);
}

void MChemicalReactor::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, isSwitchedOnPriv, temperature, bufferedEnergy, bufferedFluids, conditions);
    std::string why;
    // Exactly 10000 K is accepted, as update() burns out only above it.
    if (temperature < 0 || temperature > burnOutTemperature)
        why = formatString("temperature $+ outside 0 to $+", temperature, burnOutTemperature);
    else if (bufferedEnergy < 0)
        why = formatString("buffered energy $+", bufferedEnergy);
    for (const auto& [fluid, amount] : bufferedFluids)
        if (why.empty() && amount < 0) why = formatString("buffered '$+' of $+", fluid, amount);
    if (why.empty()) return;
    MachineStateCheck::refuseOwnState(*this, why);
    // One bad value resets all five fields, so no part of a refused state stays in use.
    isSwitchedOnPriv = false;
    temperature = roomTemperature;
    bufferedEnergy = 0;
    bufferedFluids.clear();
    conditions = {};
}

void MChemicalReactor::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:chemicalReactor";
    config.displayName = "Chemical Reactor";
    std::vector<uint8_t>& own = config.componentConfigs[std::string()];
    own.clear();
    // The switch must come first: loadMainConfig() takes byte 0 as the switch and decodes the rest
    // as conditions.
    serializeInto(own, isSwitchedOnPriv, conditions);
}

void MChemicalReactor::loadMainConfig(const MachineConfig& config, bool) {
    auto found = config.componentConfigs.find(std::string());
    if (found == config.componentConfigs.end() || found->second.empty()) return;
    const std::vector<uint8_t>& own = found->second;
    isSwitchedOnPriv = own[0] != 0;
    // Decoded into a copy, so a failure halfway cannot leave old and new conditions mixed. The
    // switch above is applied either way.
    std::array<Condition, 4> read = conditions;
    // All four or none.
    if (deserialize(own.data() + 1, own.size() - 1, read) != 0) conditions = read;
}

bool MChemicalReactor::canConnectElectricWire(Side) {
    // Wires never join the core itself; drainEnergyInput() takes network energy through the
    // multi-block's energy input.
    return false;
}

uint8_t MChemicalReactor::getElectricWireSides() {
    return 0;
}

void MChemicalReactor::onItemStackEntering(Side, ItemStack& stack) {
    chamber().insertStack(stack);
}

bool MChemicalReactor::canConnectExtractor(Side) {
    return true;
}

Side MChemicalReactor::getDataInputSide() {
    return Side::Top;
}
