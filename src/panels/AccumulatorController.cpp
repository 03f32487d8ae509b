/*
 * Both ends run this class. On the host, update polls the machine's energy and sends it through
 * showEnergy; on the client, that operation's handler stores the number the gauge reads.
 */
#include "panels/AccumulatorController.h"

#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MAccumulator.h"

AccumulatorController::AccumulatorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showEnergy(this, RunsOn::Client, [this](int32_t value) { energy = value; }) {}

AccumulatorController::~AccumulatorController() = default;

void AccumulatorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    accumulator = std::dynamic_pointer_cast<MAccumulator>(boundMachine);
}

void AccumulatorController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !accumulator || isMachineGone()) return;
    int now = accumulator->getEnergy();
    // Both copies start at 0, so an accumulator that is empty when the panel opens sends nothing
    // and the gauge is still right.
    if (now == energy) return;
    energy = now;
    showEnergy(energy);
}

glm::vec4 AccumulatorController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    const ItemStack& looked = group == "machine.supply" || group == "machine.drain" ? getCursorStack() : stack;
    return looked.getItemAs<IEnergyContainingItem>() ? Color::inputHighlight : glm::vec4(0.0f);
}
