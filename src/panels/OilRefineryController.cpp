/*
 * Both sides of the panel hold a copy of the refinery's state. On the host, update compares the
 * machine with that copy and, on a difference, refreshes it and calls showState, which overwrites
 * the client's copy. The switch travels the other way: setSwitch reaches the machine, and the new
 * state comes back through update. Slot colours are worked out apart from this, from the cursor's
 * stack and the slot's own.
 */
#include "panels/OilRefineryController.h"

#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MOilRefinery.h"
#include "machines/components/ElectricComponent.h"

namespace oil_refinery_controller {

const char* const oil = "main:oil";
const char* const petrol = "main:petrol";

// The prefix is matched with its dot, so "machine.supply" counts but "machinery" does not.
bool isMachineGroup(const std::string& group) {
    return group == "machine" || group.rfind("machine.", 0) == 0;
}

} // namespace oil_refinery_controller

OilRefineryController::OilRefineryController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](bool on, int32_t oil, int32_t petrol, int32_t energy) {
                    switchedOn = on;
                    oilLevel = oil;
                    petrolLevel = petrol;
                    storedEnergy = energy;
                }),
      setSwitch(this, RunsOn::Host, [this](bool on) {
          // Only the machine is set. The host's copy keeps the old value, so the next update sees
          // the difference and pushes it.
          if (MOilRefinery* machine = liveRefinery()) machine->setSwitch(on);
      }) {}

OilRefineryController::~OilRefineryController() = default;

void OilRefineryController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // A machine of another kind gives null here; update then stops after the base's part and
    // setSwitch does nothing.
    refinery = std::dynamic_pointer_cast<MOilRefinery>(boundMachine);
}

MOilRefinery* OilRefineryController::liveRefinery() const {
    // The shared pointer keeps the object alive after its removal, so a null test alone would not
    // be enough.
    return refinery && !refinery->isDetached() ? refinery.get() : nullptr;
}

void OilRefineryController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MOilRefinery* machine = liveRefinery();
    if (!machine) return;
    const bool on = machine->isSwitchedOn();
    const int oil = machine->getOilAmount();
    const int petrol = machine->getPetrolAmount();
    const int energy = machine->getComponent<ElectricComponent>().getEnergy();
    // The copies start as off and zero on both sides, so a refinery in that state needs no first
    // push.
    if (on == switchedOn && oil == oilLevel && petrol == petrolLevel && energy == storedEnergy) return;
    switchedOn = on;
    oilLevel = oil;
    petrolLevel = petrol;
    storedEnergy = energy;
    showState(switchedOn, oilLevel, petrolLevel, storedEnergy);
}

glm::vec4 OilRefineryController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    using namespace oil_refinery_controller;
    const ItemStack& cursor = getCursorStack();
    if (const auto* container = cursor.getItemAs<IFluidContainingItem>()) {
        const std::string fluid = container->getFluidName(cursor);
        if (fluid == oil && group == "machine.supply") return Color::oilHighlight;
        // A container without a fluid name counts for the drain, but not for the supply slot.
        if ((fluid.empty() || fluid == petrol) && group == "machine.drain") return Color::petrolHighlight;
    }
    if (cursor.getItemAs<IEnergyContainingItem>() && group == "machine.recharge") return Color::rechargeHighlight;
    // Machine slots end here, as only the cursor can light them. Oil held over "machine.drain"
    // matches none of the tests above and gets no colour.
    if (isMachineGroup(group) || stack.isEmpty()) return glm::vec4(0.0f);
    if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    if (const auto* container = stack.getItemAs<IFluidContainingItem>()) {
        const std::string fluid = container->getFluidName(stack);
        if (fluid == oil) return Color::oilHighlight;
        if (fluid.empty() || fluid == petrol) return Color::petrolHighlight;
    }
    return glm::vec4(0.0f);
}
