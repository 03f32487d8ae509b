/*
 * Keeps the periods and stored energy of a quartz clock in step between host and client. The
 * host's update compares each value with its copy and sends just those that differ, by showEnergy
 * or showPeriod. An edit arrives through setPeriod, which writes the host's copy and the clock
 * together, so update does not send it back.
 */
#include "panels/QuartzClockController.h"

#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "machines/MQuartzClock.h"
#include "machines/components/ElectricComponent.h"

QuartzClockController::QuartzClockController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showEnergy(this, RunsOn::Client, [this](int32_t energy) { storedEnergy = energy; }),
      showPeriod(this, RunsOn::Client,
                 [this](int32_t channel, uint64_t period) {
                     // The number indexes a fixed array, so -1 or 4 is ignored instead of reaching
                     // outside it.
                     if (isChannel(channel)) periods[static_cast<size_t>(channel)] = period;
                 }),
      setPeriod(this, RunsOn::Host, [this](int32_t channel, uint64_t period) {
          MQuartzClock* machine = liveClock();
          // The range is checked while the number is still signed; once cast to size_t, -1 would
          // become a huge index.
          if (!machine || !isChannel(channel)) return;
          periods[static_cast<size_t>(channel)] = period;
          machine->periods[static_cast<size_t>(channel)] = period;
      }) {}

QuartzClockController::~QuartzClockController() = default;

void QuartzClockController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // Null for another kind of machine; liveClock then gives null and the host neither pushes nor
    // takes periods.
    clock = std::dynamic_pointer_cast<MQuartzClock>(boundMachine);
}

MQuartzClock* QuartzClockController::liveClock() const {
    return clock && !clock->isDetached() ? clock.get() : nullptr;
}

void QuartzClockController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MQuartzClock* machine = liveClock();
    if (!machine) return;
    const int energy = machine->getComponent<ElectricComponent>().getEnergy();
    if (energy != storedEnergy) {
        storedEnergy = energy;
        showEnergy(storedEnergy);
    }
    for (int32_t channel = 0; channel < channelCount; ++channel) {
        const auto k = static_cast<size_t>(channel);
        // Channels are compared one by one. If only channel 2 goes from 0 to 20, the loop makes
        // the single call showPeriod(2, 20).
        if (machine->periods[k] == periods[k]) continue;
        periods[k] = machine->periods[k];
        showPeriod(channel, periods[k]);
    }
}

glm::vec4 QuartzClockController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    // Answers for the recharge slot in both cases, so an energy item already lying there does not
    // light it by itself.
    if (group == "machine.recharge")
        return getCursorStack().getItemAs<IEnergyContainingItem>() ? Color::rechargeHighlight : glm::vec4(0.0f);
    if (!stack.isEmpty() && stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
    return glm::vec4(0.0f);
}
