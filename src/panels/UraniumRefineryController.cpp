/*
 * Keeps one set of three values in step on both ends: on the host, update copies them from the
 * machine and sends them through showState, whose handler stores them in the same fields on the
 * client. Nothing is sent until onConnect has bound a machine of the right type. Slot highlights
 * take no part in this and depend on the item stacks alone.
 */
#include "panels/UraniumRefineryController.h"

#include <algorithm>

#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MUraniumRefinery.h"
#include "machines/components/ElectricComponent.h"

namespace uranium_refinery_controller {

const char* const uraniumDust = "main:uraniumDust";

bool isDust(const ItemStack& stack) {
    return !stack.isEmpty() && stack.getItem()->getName() == uraniumDust;
}

} // namespace uranium_refinery_controller

UraniumRefineryController::UraniumRefineryController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client, [this](int32_t energy, int32_t refu, int32_t steps) {
          storedEnergy = energy;
          refinedUranium = refu;
          // The arrow multiplies by its length: a host value past the total is full.
          progress = std::clamp(steps, 0, progressTotal);
      }) {}

UraniumRefineryController::~UraniumRefineryController() = default;

void UraniumRefineryController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // The cast leaves null for another type of machine, and update then does only the base's work.
    // The pointer is moved from here, so bindMachine has to come first.
    refinery = std::dynamic_pointer_cast<MUraniumRefinery>(std::move(boundMachine));
}

MUraniumRefinery* UraniumRefineryController::liveRefinery() const {
    return refinery && !refinery->isDetached() ? refinery.get() : nullptr;
}

void UraniumRefineryController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MUraniumRefinery* machine = liveRefinery();
    if (!machine) return;
    const int energy = machine->getComponent<ElectricComponent>().getEnergy();
    const int refu = machine->getRefuAmount();
    const int steps = machine->getProgress();
    // The fields double as the values last sent. They start at 0 on both ends, so a machine with
    // all three at 0 needs no message.
    if (energy == storedEnergy && refu == refinedUranium && steps == progress) return;
    storedEnergy = energy;
    refinedUranium = refu;
    progress = steps;
    showState(storedEnergy, refinedUranium, progress);
}

glm::vec4 UraniumRefineryController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    using uranium_refinery_controller::isDust;
    const ItemStack& cursor = getCursorStack();
    // An unsuitable cursor item falls through to the base's highlight at the end.
    if (group == "machine.supply") {
        if (isDust(cursor)) return Color::inputHighlight;
    } else if (group == "machine.drain") {
        if (!cursor.isEmpty() && cursor.getItemAs<IFluidContainingItem>()) return Color::inputHighlight;
    } else if (group == "machine.recharge") {
        if (!cursor.isEmpty() && cursor.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    } else if (!stack.isEmpty()) {
        if (isDust(stack)) return Color::inputHighlight;
        // Energy is tested before fluid, so an item that holds both gets the recharge colour.
        if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
        if (stack.getItemAs<IFluidContainingItem>()) return Color::inputHighlight;
    }
    return InventoryController::getSlotHighlight(group, slot, stack);
}
