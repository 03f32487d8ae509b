/*
 * Passes a steam generator's readings one way, from host to client. The host's update reads the
 * machine, compares five values with the copies from the last push and sends the whole set through
 * showState when one has changed. On the client, showState does nothing but store them for the
 * getters. Highlights and the tooltip line are computed on request from the stacks and the fuel
 * registry.
 */
#include "panels/SteamGeneratorController.h"

#include "content/FuelRuleRegistry.h"
#include "core/ClientServices.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MSteamGenerator.h"
#include "machines/components/ElectricComponent.h"

namespace steam_generator_controller {

bool holdsWater(const ItemStack& stack) {
    const auto* container = stack.getItemAs<IFluidContainingItem>();
    // The null test has to come first, since a stack that is no fluid container gives a null
    // pointer. A container with another fluid, or with none, is not water either.
    return container && container->getFluidName(stack) == "main:water";
}

} // namespace steam_generator_controller

SteamGeneratorController::SteamGeneratorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](uint32_t heat, int32_t water, uint32_t left, uint32_t batch, int32_t energy) {
                    // Heat, fuel left and batch share one type, so swapping them here or in
                    // update's call would still compile and show wrong values.
                    temperature = heat;
                    waterLevel = water;
                    fuelLeft = left;
                    fuelBatch = batch;
                    storedEnergy = energy;
                }) {}

SteamGeneratorController::~SteamGeneratorController() = default;

void SteamGeneratorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // Null for any other machine, which leaves update with the base's part alone.
    generator = std::dynamic_pointer_cast<MSteamGenerator>(boundMachine);
}

MSteamGenerator* SteamGeneratorController::liveGenerator() const {
    // Holding the pointer keeps a removed generator's object alive, so its detached flag is asked
    // as well.
    return generator && !generator->isDetached() ? generator.get() : nullptr;
}

void SteamGeneratorController::update() {
    InventoryController::update();
    // The base's update runs on both sides; on the client the copies change through showState, not
    // here.
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MSteamGenerator* machine = liveGenerator();
    if (!machine) return;
    const int energy = machine->getComponent<ElectricComponent>().getEnergy();
    // These copies double as the record of the last push. If the fuel left drops from 40 to 39,
    // all five values are sent again.
    if (machine->getTemperature() == temperature && machine->getWaterLevel() == waterLevel &&
        machine->getFuelCurrent() == fuelLeft && machine->getFuelBatch() == fuelBatch && energy == storedEnergy)
        return;
    temperature = machine->getTemperature();
    waterLevel = machine->getWaterLevel();
    fuelLeft = machine->getFuelCurrent();
    fuelBatch = machine->getFuelBatch();
    storedEnergy = energy;
    showState(temperature, waterLevel, fuelLeft, fuelBatch, storedEnergy);
}

glm::vec4 SteamGeneratorController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    using steam_generator_controller::holdsWater;
    const ItemStack& cursor = getCursorStack();
    const glm::vec4 none(0.0f);
    // Each of the three machine slots returns at once, judged by the cursor. A fuel stack lying in
    // the fuel slot therefore does not light it.
    if (group == "machine.fuel") return fuelRuleRegistry.isValidFuel(cursor) ? Color::fuelHighlight : none;
    if (group == "machine.water") return holdsWater(cursor) ? Color::inputHighlight : none;
    if (group == "machine.drain") return cursor.getItemAs<IEnergyContainingItem>() ? Color::rechargeHighlight : none;
    // The order decides for stacks that fit more than one test: fuel wins over energy, and energy
    // over water.
    if (fuelRuleRegistry.isValidFuel(stack)) return Color::fuelHighlight;
    if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    if (holdsWater(stack)) return Color::inputHighlight;
    return none;
}

void SteamGeneratorController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    // Stops when the tooltip service is unset or the stack is no fuel, so the fuel amount is asked
    // only for valid fuel.
    if (!clientServices.addToolTipLine || !fuelRuleRegistry.isValidFuel(stack)) return;
    clientServices.addToolTipLine(tip, Color::fuelHighlight,
                                  formatString("Fuel: $+", fuelRuleRegistry.getFuelAmount(stack)));
}
