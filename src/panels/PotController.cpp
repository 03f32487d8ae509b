/*
 * Mirrors a pot's heat, batch progress and fuel from the host to the client. Once the base's
 * update is done, the host compares the pot's fields with its own copies and sends all five values
 * through showState when one differs. The progress a batch needs is not sent: each side derives it
 * from the kind of pot. Highlights and tooltips ask the fuel and smelting registries and do not
 * depend on the mirrored state.
 */
#include "panels/PotController.h"

#include <algorithm>

#include "content/FuelRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "core/ClientServices.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "machines/MPot.h"

PotController::PotController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](uint32_t heat, uint32_t done, uint32_t left, uint32_t total, bool isIronPot) {
                    temperature = heat;
                    fuelLeft = left;
                    fuelTotal = total;
                    iron = isIronPot;
                    // Must follow the pot's kind and come before the progress, which is capped by
                    // it. If a batch needed 200, a pushed 250 would be kept as 200.
                    completedProgress = MPot::getCompletedProgress(iron);
                    // The arrow multiplies by its length: a host value past the batch is full.
                    progress = std::min(done, completedProgress);
                }),
      completedProgress(MPot::getCompletedProgress(false)) {}

PotController::~PotController() = default;

void PotController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // Null for any other machine, which makes update return after the base's part.
    pot = std::dynamic_pointer_cast<MPot>(boundMachine);
}

void PotController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !pot || pot->isDetached()) return;
    const bool isIronPot = pot->isIron();
    // The needed progress is left out of the comparison because it changes only with the kind of
    // pot.
    if (pot->temperature == temperature && pot->progress == progress && pot->fuelLeft == fuelLeft &&
        pot->fuelTotal == fuelTotal && isIronPot == iron)
        return;
    temperature = pot->temperature;
    // Copied without the client's cap. A capped copy would differ from a larger value in the pot
    // on every update and be pushed each time.
    progress = pot->progress;
    fuelLeft = pot->fuelLeft;
    fuelTotal = pot->fuelTotal;
    iron = isIronPot;
    completedProgress = MPot::getCompletedProgress(iron);
    showState(temperature, progress, fuelLeft, fuelTotal, iron);
}

glm::vec4 PotController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    const ItemStack& cursor = getCursorStack();
    // The machine's slots are judged by what the cursor holds, whatever already lies in them.
    if (group == "machine.fuel") return fuelRuleRegistry.isValidFuel(cursor) ? Color::fuelHighlight : glm::vec4(0.0f);
    if (group == "machine.input")
        return smeltingRuleRegistry.canSmelt(cursor) ? Color::inputHighlight : glm::vec4(0.0f);
    // Returning here keeps a finished stack from being judged like one in the player's slots
    // below.
    if (group == "machine.output") return glm::vec4(0.0f);
    // Fuel is tested first, so a stack that both burns and smelts shows the fuel colour.
    if (fuelRuleRegistry.isValidFuel(stack)) return Color::fuelHighlight;
    if (smeltingRuleRegistry.canSmelt(stack)) return Color::inputHighlight;
    return glm::vec4(0.0f);
}

void PotController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    // The tooltip service may be unset, and must be tested before it is called.
    if (!clientServices.addToolTipLine) return;
    // The two tests are independent: a stack that smelts and burns gets both lines, the smelting
    // result first.
    if (smeltingRuleRegistry.canSmelt(stack)) {
        ItemStack result = smeltingRuleRegistry.getSmeltingResult(stack);
        clientServices.addToolTipLine(tip, Color::inputHighlight,
                                      formatString("Smelts to $+ $+", result.getStackSize(), result.getDisplayName()));
    }
    if (fuelRuleRegistry.isValidFuel(stack))
        clientServices.addToolTipLine(tip, Color::fuelHighlight,
                                      formatString("Fuel: $+", fuelRuleRegistry.getFuelAmount(stack)));
}
