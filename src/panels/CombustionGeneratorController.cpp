/*
 * Mirrors a combustion generator's switch, petrol level and stored energy between host and client.
 * The host's update compares the live machine with the mirror fields and calls showState, whose
 * handler writes the same fields on the client. A switch press travels the other way through
 * setSwitch, which touches the machine but not the host's mirror, so the next update sees the
 * difference and reports it back.
 */
#include "panels/CombustionGeneratorController.h"

#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MCombustionGenerator.h"

namespace combustion_generator_controller {

// False for an item that is no fluid container, since the cast then gives null; otherwise the
// names must match exactly.
bool holdsFluid(const ItemStack& stack, const std::string& fluid) {
    const auto* container = stack.getItemAs<IFluidContainingItem>();
    return container && container->getFluidName(stack) == fluid;
}

} // namespace combustion_generator_controller

const glm::vec4 CombustionGeneratorController::petrolHighlightColor = glm::vec4(glm::ivec4(1, 1, 0, 1));

CombustionGeneratorController::CombustionGeneratorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](bool on, int32_t petrol, int32_t energy) {
                    switchedOn = on;
                    petrolLevel = petrol;
                    storedEnergy = energy;
                }),
      setSwitch(this, RunsOn::Host, [this](bool on) {
          if (generator && !isMachineGone()) generator->setSwitch(on);
      }) {}

CombustionGeneratorController::~CombustionGeneratorController() = default;

void CombustionGeneratorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // Null for another kind of machine; update then stops after the base's part and setSwitch does
    // nothing.
    generator = std::dynamic_pointer_cast<MCombustionGenerator>(boundMachine);
}

void CombustionGeneratorController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !generator || isMachineGone()) return;
    bool on = generator->isSwitchedOn();
    int petrol = generator->getPetrolLevel();
    int energy = generator->getStoredEnergy();
    // The mirror starts as off, 0 and 0 on both sides, so a generator in that state needs no first
    // push.
    if (on == switchedOn && petrol == petrolLevel && energy == storedEnergy) return;
    switchedOn = on;
    petrolLevel = petrol;
    storedEnergy = energy;
    showState(switchedOn, petrolLevel, storedEnergy);
}

glm::vec4 CombustionGeneratorController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    using combustion_generator_controller::holdsFluid;
    const glm::vec4 none(0.0f);
    if (group == "machine.supply") return holdsFluid(getCursorStack(), fuelName) ? petrolHighlightColor : none;
    if (group == "machine.drain")
        return getCursorStack().getItemAs<IEnergyContainingItem>() ? Color::rechargeHighlight : none;
    // From here the slot's own stack counts, not the cursor's; energy is tested before petrol and
    // wins.
    if (stack.isEmpty()) return none;
    if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    if (holdsFluid(stack, "main:petrol")) return petrolHighlightColor;
    return none;
}
