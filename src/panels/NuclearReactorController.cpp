/*
 * Connects a nuclear reactor to its panel: switch, stored energy, cell temperatures and data cable
 * rules. While a reactor is bound and standing, each host update() copies its state into the
 * mirrored fields and sends them, without comparing first. The client stores them, and
 * getCellTemperature() reads from that copy. Chamber highlights are delegated to the component
 * item, which receives this controller along with its cell.
 */
#include "panels/NuclearReactorController.h"

#include <algorithm>
#include <sstream>

#include "controllers/ToolTipText.h"
#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/INuclearReactorComponent.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/ElectricComponent.h"
#include "panels/MirrorList.h"

namespace nuclear_reactor_controller {

// Cells per side, so the chamber has 64. Slot numbers and temperature indices both run row by row
// on this width.
constexpr int gridSize = 8;
constexpr int roomTemperature = 300;

} // namespace nuclear_reactor_controller

NuclearReactorController::NuclearReactorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](bool on, int32_t energy, std::vector<int32_t> temperatures,
                       std::vector<DataCableComponent::InputRule> rules) {
                    switchedOn = on;
                    storedEnergy = energy;
                    cellTemperatures = std::move(temperatures);
                    // Entries are overwritten in place when the length is unchanged, because
                    // widgets are bound to them; plain assignment would not promise to keep those
                    // bindings.
                    updateMirrorList(inputRules, std::move(rules));
                }),
      setSwitch(this, RunsOn::Host,
                [this](bool on) {
                    if (MNuclearReactor* machine = liveReactor()) machine->setSwitch(on);
                }),
      dataComponent(this,
                    [this] {
                        // Looked up at each use, so a removed reactor or one without a data cable
                        // component gives null.
                        MNuclearReactor* machine = liveReactor();
                        return machine ? machine->tryGetComponent<DataCableComponent>() : nullptr;
                    },
                    RemoteDataComponent::switchVerbs),
      cellTemperatures(static_cast<size_t>(nuclear_reactor_controller::gridSize * nuclear_reactor_controller::gridSize),
                       nuclear_reactor_controller::roomTemperature) {}

NuclearReactorController::~NuclearReactorController() = default;

// The cast yields null for another kind of machine, and the switch, the data component and
// update() then have nothing to act on.
void NuclearReactorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    reactor = std::dynamic_pointer_cast<MNuclearReactor>(boundMachine);
}

MNuclearReactor* NuclearReactorController::liveReactor() const {
    return reactor && !reactor->isDetached() ? reactor.get() : nullptr;
}

void NuclearReactorController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !liveReactor()) return;
    switchedOn = reactor->isSwitchedOn();
    storedEnergy = reactor->getComponent<ElectricComponent>().getEnergy();
    cellTemperatures = reactor->getSlotTemperatures();
    // The component is optional; without it the rules keep their last value and are sent along
    // unchanged.
    if (auto* data = reactor->tryGetComponent<DataCableComponent>()) data->syncInputRules(inputRules);
    showState(switchedOn, storedEnergy, cellTemperatures, inputRules);
}

// The drain slot is judged by the held stack, the other groups by the stack in the slot. Outside
// the chamber the energy test comes first, so an item that is both an energy container and a
// reactor component gets the recharge colour.
glm::vec4 NuclearReactorController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    using namespace nuclear_reactor_controller;
    if (group == "machine.drain")
        return getCursorStack().getItemAs<IEnergyContainingItem>() ? Color::rechargeHighlight : glm::vec4(0.0f);
    if (group == "machine.chamber") {
        const auto* component = stack.getItemAs<INuclearReactorComponent>();
        if (!component || slot < 0) return glm::vec4(0.0f);
        // Turns the slot number into column and row: slot 19 gives 19 % 8 = 3 and 19 / 8 = 2.
        // Negative slots were refused above because they would give negative coordinates.
        return component->getNuclearReactorSlotHighlight(stack, *this, {slot % gridSize, slot / gridSize});
    }
    if (stack.isEmpty()) return glm::vec4(0.0f);
    if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    if (stack.getItemAs<INuclearReactorComponent>()) return Color::reactorHighlight;
    return glm::vec4(0.0f);
}

void NuclearReactorController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    const auto* component = stack.getItemAs<INuclearReactorComponent>();
    if (!component) return;
    std::ostringstream text;
    component->describeInNuclearReactor(stack, text);
    addToolTipText(tip, Color::reactorHighlight, text.str());
}

int NuclearReactorController::getCellTemperature(glm::ivec2 cell) const {
    using namespace nuclear_reactor_controller;
    // The unsigned cast lets one comparison catch both ends: -1 becomes a huge number and fails
    // like 8 does. Neighbours beyond the edge can thus be asked for and read as room temperature.
    if (static_cast<unsigned>(cell.x) >= gridSize || static_cast<unsigned>(cell.y) >= gridSize) return roomTemperature;
    // A pushed list of another length reads as room temperature where it has no entry.
    size_t index = static_cast<size_t>(cell.x + gridSize * cell.y);
    // The index reverses the slot split used for highlights: cell (3, 2) gives 3 + 8 * 2 = 19.
    return index < cellTemperatures.size() ? cellTemperatures[index] : roomTemperature;
}
