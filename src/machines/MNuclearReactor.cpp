/*
 * Advances an 8 x 8 grid of item-driven cells: update() lets the cells' components act, then
 * spreads heat, then turns the step's counters into plutonium and writes the block meta if it
 * changed. Components can call back through heatCell(), generateEnergy(), tryConsumeFluid(),
 * meltdown() and explode(), so displayMeta and the counters must be reset before they run.
 * Component pointers are cached by slot in cellComponents, which the storage callback and
 * onDeserialized() refresh from the chamber's stacks. Once exploding is set, update() only shows
 * the alarm bits and drives the explosion, which ends with the removal of this object.
 */
#include "machines/MNuclearReactor.h"

#include <algorithm>
#include <cmath>

#include "World/FluidLink.h"
#include "World/LocalWorld.h"
#include "core/Log.h"
#include "entities/Explosion.h"
#include "items/IEnergyContainingItem.h"
#include "items/INuclearReactorComponent.h"
#include "machines/MachineConfig.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialContainers.h"

namespace nuclearreactor {

const char* const chamberStore = "chamber";
const char* const plutonium = "main:plutonium";

// An empty stack gives null without being asked for its item, so the cached pointer of an emptied
// cell becomes null and the cell is skipped.
INuclearReactorComponent* componentOf(const ItemStack& stack) {
    return stack.isEmpty() ? nullptr : stack.getItemAs<INuclearReactorComponent>();
}

} // namespace nuclearreactor

MNuclearReactor::MNuclearReactor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<DataCableComponent>();
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore(nuclearreactor::chamberStore, cellCount)
        .withStore("drain", 1, battery)
        .withStackUpdatedCallback([this](const std::string& store, int slot, const ItemStack& stack) {
            // The callback also hears of the "drain" store, so the name is tested first; the range
            // test keeps a slot outside 0..63 from writing past the cache.
            if (store == nuclearreactor::chamberStore && slot >= 0 && slot < static_cast<int>(cellCount))
                cellComponents[static_cast<size_t>(slot)] = nuclearreactor::componentOf(stack);
        });
    attach<BeltComponent>().withExtractionStore(nuclearreactor::chamberStore, "Nuclear Reactor Chamber");
}

MNuclearReactor::~MNuclearReactor() = default;

ItemStore& MNuclearReactor::chamber() {
    return getComponent<ItemStorageComponent>().container.store(nuclearreactor::chamberStore);
}

void MNuclearReactor::update() {
    LocalWorld& world = getWorld();
    const Position at = getPosition();
    std::optional<uint8_t> read = world.getBlockMeta(at);
    // Without a meta value the whole step is skipped: no cell acts, no heat flows and a pending
    // explosion waits.
    if (!read) return;
    const uint8_t meta = *read;
    // Keeps the block's own two bits and drops the active and melt-down bits, which have to be set
    // anew in each step: meta 13 starts as 1, and meltdown() must be called again for bit 3 to
    // stay lit.
    displayMeta = meta & 3;
    if (exploding) {
        displayMeta = meta | activeMeta | meltdownMeta;
        if (displayMeta != meta) world.setBlockMeta(at, displayMeta, false);
        updateExplosion();
        return;
    }
    // Components add themselves to these counts while they act, and the plutonium step below reads
    // the totals. With the switch off both stay 0, so no plutonium is made.
    activeFissionCells = 0;
    activeCaptureCells = 0;
    ItemStore& drain = getComponent<ItemStorageComponent>().container.store("drain");
    {
        // The battery is served before the cells act, so energy made in this step reaches it in
        // the next one at the earliest.
        ItemStore::iterator slot = drain.at(0);
        if (slot != drain.end()) getComponent<ElectricComponent>().drainEnergyInto(*slot);
    }
    if (switchedOn && updateComponents()) displayMeta |= activeMeta;
    // Runs with the switch off too: a stopped reactor still evens out its heat, and its components
    // can still overheat.
    updateHeat();
    FluidComponent& tank = getComponent<FluidComponent>();
    // New plutonium is made only once the tank holds none. The amount is random from 0 to the
    // number of capture cells, capped at 25 per active fission cell: 1 fission and 40 capture
    // cells draw 0..40 and yield at most 25, while no fission cell means nothing.
    if (tank.getFluidAmount(nuclearreactor::plutonium) == 0 && activeCaptureCells > 0) {
        uint64_t r = world.generateRandom() % (static_cast<uint64_t>(activeCaptureCells) + 1);
        int64_t amount = std::min<int64_t>(25 * int64_t{activeFissionCells}, static_cast<int64_t>(r));
        if (amount > 0) tank.addFluid(nuclearreactor::plutonium, static_cast<int>(amount));
    }
    if (displayMeta != meta) world.setBlockMeta(at, displayMeta, false);
}

bool MNuclearReactor::updateComponents() {
    if (!switchedOn) return false;
    bool active = false;
    ItemStore& cells = chamber();
    for (size_t i = 0; i < cellCount; ++i) {
        INuclearReactorComponent* component = cellComponents[i];
        if (!component) continue;
        // The slot's own stack, so that a component's state (its overheat
        // count) stays with it.
        ItemStore::iterator slot = cells.at(static_cast<int>(i));
        if (slot == cells.end() || slot->isEmpty()) continue;
        // Slots run row by row, so slot 13 is x = 5, y = 1.
        glm::ivec2 cell(static_cast<int>(i) % gridSize, static_cast<int>(i) / gridSize);
        // The result is tested after the call, so every component acts even when an earlier one
        // has already reported activity.
        if (component->updateNuclearReactor(*slot, *this, cell)) active = true;
    }
    return active;
}

// Works in two passes: the first computes each cell's change from the old temperatures alone, the
// second applies the changes. Writing temperatures during the first pass would make the result
// depend on the order in which cells are visited.
void MNuclearReactor::updateHeat() {
    std::array<int64_t, cellCount> delta{};
    static constexpr glm::ivec2 neighbours[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int y = 0; y < gridSize; ++y)
        for (int x = 0; x < gridSize; ++x) {
            glm::ivec2 cell(x, y);
            int32_t t = slotTemperatures[static_cast<size_t>(slotOf(cell))];
            float sum = 0.0f;
            for (const glm::ivec2& step : neighbours) {
                glm::ivec2 other = cell + step;
                int32_t tn = isInGrid(other) ? slotTemperatures[static_cast<size_t>(slotOf(other))] : roomTemperature;
                // With both temperatures within the limit the difference is at most 2,000,000,000,
                // which still fits an int32_t. Raising temperatureLimit much further would break
                // this.
                sum += getCellHeatConductivity(other) * static_cast<float>(tn - t);
            }
            float flow = sum * getCellHeatConductivity(cell);
            // Rounds away from zero so that small differences still level out. An empty cell at
            // 301 K among empty cells at 300 K has a flow of 4 * 0.1 * -1 * 0.1 = -0.04, which
            // becomes -1; cutting off the fraction would leave it at 301 K for good.
            float rounded = flow < 0 ? std::floor(flow) : std::ceil(flow);
            // A component of unusual conductivity cannot push the sum past
            // what the limit allows.
            rounded = std::clamp(rounded, -4.0f * temperatureLimit, 4.0f * temperatureLimit);
            delta[static_cast<size_t>(slotOf(cell))] += static_cast<int64_t>(rounded);
        }
    ItemStore& cells = chamber();
    for (size_t i = 0; i < cellCount; ++i) {
        slotTemperatures[i] = bounded(int64_t{slotTemperatures[i]} + delta[i]);
        INuclearReactorComponent* component = cellComponents[i];
        // Exactly 5000 K does not count as overheating. The test uses the new temperature, and an
        // empty cell may be hotter without any effect.
        if (slotTemperatures[i] <= 5000 || !component) continue;
        ItemStore::iterator slot = cells.at(static_cast<int>(i));
        if (slot == cells.end() || slot->isEmpty()) continue;
        component->onOverheating(*slot, *this, glm::ivec2(static_cast<int>(i) % gridSize, static_cast<int>(i) / gridSize));
    }
}

// Called once per update while exploding. The first call creates the explosion and later ones poll
// it until it is ready. The object is not part of the saved state; after loading it is created
// again because the exploding flag is saved.
void MNuclearReactor::updateExplosion() {
    if (!explosion)
        explosion = std::make_unique<Explosion>(getWorld(), getPosition(), explosionStrength, explosionRadius);
    if (!explosion->isReady()) return;
    // Removing the block removes this machine: nothing of it is touched
    // after that.
    std::unique_ptr<Explosion> blast = std::move(explosion);
    LocalWorld& world = getWorld();
    world.setBlockAt(getPosition(), 0, 0, true);
    blast->explode();
}

int32_t MNuclearReactor::bounded(int64_t kelvin) {
    return static_cast<int32_t>(std::clamp<int64_t>(kelvin, -temperatureLimit, temperatureLimit));
}

int MNuclearReactor::getCellTemperature(glm::ivec2 cell) {
    return isInGrid(cell) ? slotTemperatures[static_cast<size_t>(slotOf(cell))] : roomTemperature;
}

void MNuclearReactor::setCellTemperature(glm::ivec2 cell, int kelvin) {
    if (isInGrid(cell)) slotTemperatures[static_cast<size_t>(slotOf(cell))] = bounded(kelvin);
}

void MNuclearReactor::heatCell(glm::ivec2 cell, int kelvin) {
    if (!isInGrid(cell)) return;
    int32_t& t = slotTemperatures[static_cast<size_t>(slotOf(cell))];
    // The sum is formed in 64 bits and then limited, as a large kelvin value added to a hot cell
    // could overflow 32 bits.
    t = bounded(int64_t{t} + kelvin);
}

float MNuclearReactor::getCellHeatConductivity(glm::ivec2 cell) {
    if (!isInGrid(cell)) return outsideConductivity;
    size_t slot = static_cast<size_t>(slotOf(cell));
    INuclearReactorComponent* component = cellComponents[slot];
    // An empty cell conducts like the surroundings, so heat still crosses gaps in the chamber,
    // only slowly.
    if (!component) return outsideConductivity;
    ItemStack stack = chamber().getStackInSlot(static_cast<int>(slot));
    return component->getHeatConductivity(stack);
}

void MNuclearReactor::generateEnergy(int joules) {
    getComponent<ElectricComponent>().rechargeBy(joules, energyCapacity);
}

// Takes the full amount or reports failure: the tank is used first and the structure's input
// covers the rest. An amount of 0 or less succeeds without touching either.
bool MNuclearReactor::tryConsumeFluid(const std::string& fluidName, int amount) {
    if (amount <= 0) return true;
    std::shared_ptr<FluidLink> input = getComponent<MultiBlockComponent>().getFluidInput();
    FluidComponent& tank = getComponent<FluidComponent>();
    int got = tank.drainFluid(fluidName, amount);
    if (got < amount && input) got += input->pullFluid(fluidName, amount - got);
    if (got >= amount) return true;
    // A partial amount goes into the tank, even the part pulled from the input. Asking for 10 with
    // 4 in the tank and 3 from the input returns false and leaves 7 in the tank for the next
    // attempt.
    if (got > 0) tank.addFluid(fluidName, got);
    return false;
}

void MNuclearReactor::meltdown() {
    displayMeta |= meltdownMeta;
}

// Only sets the flag, so a component can call it while the cells are being walked; the block is
// removed in a later update().
void MNuclearReactor::explode() {
    exploding = true;
}

// Rebuilds the pointer cache from the loaded stacks. Exactly cellCount entries must result,
// because the other methods index it without a size check.
void MNuclearReactor::onDeserialized() {
    ItemStore& cells = chamber();
    cellComponents.clear();
    for (size_t i = 0; i < cellCount; ++i)
        cellComponents.push_back(nuclearreactor::componentOf(cells.getStackInSlot(static_cast<int>(i))));
}

void MNuclearReactor::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn, slotTemperatures, exploding);
}

void MNuclearReactor::deserializeState(const uint8_t* data, size_t length) {
    if (length == 0) return;
    bool on = data[0] != 0;
    std::vector<int32_t> temperatures;
    // Returns the bytes read, which locate the flag behind the list: 64 temperatures take 4 + 256
    // = 260 bytes, so the exploding byte is at offset 261.
    size_t used = deserialize(data + 1, length - 1, temperatures);
    // If no list can be read, only the switch is taken over; temperatures and the exploding flag
    // keep their current values.
    if (!used) {
        switchedOn = on;
        return;
    }
    // Checked before any member is changed, so a damaged list is rejected as a whole and never
    // partly applied.
    bool inRange = std::all_of(temperatures.begin(), temperatures.end(),
                               [](int32_t t) { return t >= -temperatureLimit && t <= temperatureLimit; });
    if (!inRange) {
        Log::warn("MNuclearReactor at " + std::to_string(int(getPosition().x)) + " " +
                  std::to_string(int(getPosition().y)) + " " + std::to_string(int(getPosition().z)) +
                  ": a stored temperature lies outside +-" + std::to_string(temperatureLimit) +
                  " K; the reactor starts from its defaults");
        switchedOn = false;
        slotTemperatures.assign(cellCount, roomTemperature);
        exploding = false;
        return;
    }
    switchedOn = on;
    slotTemperatures = std::move(temperatures);
    // A list of another length still gives every cell one temperature: cells
    // it lacks are at room temperature, entries beyond the grid are dropped.
    slotTemperatures.resize(cellCount, roomTemperature);
    // Older states end after the temperatures.
    if (1 + used < length) exploding = data[1 + used] != 0;
}

// The configuration carries the switch alone; temperatures and a running explosion stay with the
// saved state.
void MNuclearReactor::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:nuclearReactor";
    config.displayName = "Nuclear Reactor";
    config.componentConfigs[""] = {static_cast<uint8_t>(switchedOn ? 1 : 0)};
}

void MNuclearReactor::loadMainConfig(const MachineConfig& config, bool) {
    auto found = config.componentConfigs.find("");
    if (found != config.componentConfigs.end() && !found->second.empty()) switchedOn = found->second[0] != 0;
}

bool MNuclearReactor::canConnectElectricWire(Side) {
    return false;
}

bool MNuclearReactor::canDrainEnergyFromSide(Side) {
    return true;
}

void MNuclearReactor::onItemStackEntering(Side, ItemStack& stack) {
    chamber().insertStack(stack);
}

bool MNuclearReactor::canConnectExtractor(Side) {
    return true;
}

bool MNuclearReactor::canConnectFluidPipe(Side) {
    return true;
}

// Pipes cannot push anything in. Fuel arrives when tryConsumeFluid() pulls it from the structure's
// input.
int MNuclearReactor::getMaxFluidToAccept(std::optional<Side>, const std::string&) {
    return 0;
}

int MNuclearReactor::getMaxFluidToRelease(std::optional<Side>, const std::string&) {
    return 2147483647;
}

Side MNuclearReactor::getDataInputSide() {
    return Side::Top;
}

// The verbs must match exactly, and an unknown one leaves the switch as it is. "TurnOff" does not
// stop an explosion, since update() tests that flag before the switch.
void MNuclearReactor::onDataInputVerb(const std::string& verb) {
    if (verb == "TurnOn")
        switchedOn = true;
    else if (verb == "TurnOff")
        switchedOn = false;
    else
        Log::warn("MNuclearReactor::onDataInputVerb(): received an unknown verb '" + Log::sanitize(verb) + "'");
}
