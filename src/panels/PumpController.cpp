/*
 * Shows a pump's state on the client and applies the client's commands on the host. Each command
 * looks up the pump again through livePump and is dropped when there is none. The update compares
 * five values with the host's copies and pushes them together through showState. Commands treat
 * those copies differently: the switch leaves its copy to update, while rate and fluid are written
 * to copy and pump at once.
 */
#include "panels/PumpController.h"

#include "content/FluidRegistry.h"
#include "entities/Player.h"
#include "machines/MPump.h"
#include "progression/HydraulicsMilestone.h"

namespace pump_controller {

// "Pump manually" of the hydraulics milestone.
constexpr int pumpManuallyAchievement = 6;

} // namespace pump_controller

PumpController::PumpController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      pumpManually(this, RunsOn::Host,
                   [this] {
                       MPump* machine = livePump();
                       if (!machine) return;
                       machine->pumpIn();
                       // The achievement depends on pumpOut alone; whatever pumpIn did is not
                       // looked at.
                       if (machine->pumpOut())
                           getPlayer().achieve(HydraulicsMilestone::ID, pump_controller::pumpManuallyAchievement);
                   }),
      showState(this, RunsOn::Client,
                [this](std::string fluid, uint32_t pumpRate, uint32_t amount, bool on,
                       std::optional<std::string> selected) {
                    bufferedFluid = std::move(fluid);
                    rate = pumpRate;
                    bufferedAmount = amount;
                    switchedOn = on;
                    selectedFluid = std::move(selected);
                }),
      setSwitch(this, RunsOn::Host,
                [this](bool on) {
                    // The mirror stays, so the next update pushes the new state.
                    if (MPump* machine = livePump()) machine->setSwitch(on);
                }),
      setRate(this, RunsOn::Host,
              [this](uint32_t pumpRate) {
                  MPump* machine = livePump();
                  // Both limits are allowed values. The check comes before either write, so a
                  // refused rate leaves the copy and the pump in step.
                  if (!machine || pumpRate < MPump::minPumpingRate || pumpRate > MPump::maxPumpingRate) return;
                  // Copy and pump get the same rate, so the change alone makes update push nothing
                  // back.
                  rate = pumpRate;
                  machine->pumpingRate = pumpRate;
              }),
      selectFluid(this, RunsOn::Host, [this](std::optional<std::string> fluid) {
          MPump* machine = livePump();
          // No value means any fluid and skips the registry; a given name has to be registered.
          if (!machine || (fluid && !fluidRegistry.getFluidByName(*fluid))) return;
          // The copy is taken before the move on the next line. In the other order it would be
          // read from a string already moved away.
          selectedFluid = fluid;
          machine->fluidToPump = std::move(fluid);
      }) {}

PumpController::~PumpController() = default;

void PumpController::onConnect(std::shared_ptr<Machine> boundMachine) {
    // Null when the machine is not a pump; the base still gets the machine on the next line.
    pump = std::dynamic_pointer_cast<MPump>(boundMachine);
    bindMachine(boundMachine);
}

MPump* PumpController::livePump() const {
    // The controller shares ownership, so a detached pump can still exist here and has to be ruled
    // out by its own flag.
    return pump && !pump->isDetached() ? pump.get() : nullptr;
}

void PumpController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MPump* machine = livePump();
    if (!machine) return;
    // One difference is enough to send everything: a buffered amount going from 40 to 41 resends
    // the fluid, rate, switch and selection with it.
    if (machine->getBufferedFluid() == bufferedFluid && machine->pumpingRate == rate &&
        machine->getBufferedAmount() == bufferedAmount && machine->isSwitchedOn() == switchedOn &&
        machine->fluidToPump == selectedFluid)
        return;
    bufferedFluid = machine->getBufferedFluid();
    rate = machine->pumpingRate;
    bufferedAmount = machine->getBufferedAmount();
    switchedOn = machine->isSwitchedOn();
    selectedFluid = machine->fluidToPump;
    showState(bufferedFluid, rate, bufferedAmount, switchedOn, selectedFluid);
}
