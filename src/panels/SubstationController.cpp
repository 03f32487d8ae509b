/*
 * Shows a substation's energy, channel conditions and power flow, and takes changed conditions
 * from the client. The host's update pushes in two groups: energy with all conditions through
 * showState, and power in and out through showStats. A change of condition is noticed by a counter
 * kept by the substation, not by comparing the conditions. setCondition checks its arguments and
 * writes to the substation only, so update is what carries the result back.
 */
#include "panels/SubstationController.h"

#include "controllers/RemoteDataComponent.h"
#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "machines/components/ElectricComponent.h"

namespace substation_controller {

// The channels showState refreshes; an entry for any other channel in the pushed conditions is
// ignored.
constexpr DataLink::Channel shownChannels[] = {DataLink::Channel::Channel0, DataLink::Channel::Channel1,
                                               DataLink::Channel::Channel2, DataLink::Channel::Channel3};

// Compares the raw number, because a cast can put a value into the enum that names no operator. It
// relies on Above having the highest value.
bool isOperator(MSubstation::Operator op) {
    return static_cast<uint8_t>(op) <= static_cast<uint8_t>(MSubstation::Operator::Above);
}

} // namespace substation_controller

SubstationController::SubstationController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](int32_t energy, Conditions pushed) {
                    storedEnergy = energy;
                    // Updated in place: the panel's widgets are bound to the entries.
                    for (DataLink::Channel shown : substation_controller::shownChannels) {
                        auto found = pushed.find(shown);
                        // A channel absent from the push is reset to a default condition, so an
                        // older one does not linger on the panel.
                        conditions[shown] = found == pushed.end() ? MSubstation::Condition() : found->second;
                    }
                }),
      setCondition(this, RunsOn::Host,
                   [this](DataLink::Channel channel, MSubstation::Operator op, int32_t threshold) {
                       MSubstation* live = liveSubstation();
                       // Everything is checked before the substation is touched. A threshold of 0
                       // or exactly maxThreshold is accepted.
                       if (!live || !RemoteDataComponent::isChannel(channel) ||
                           !substation_controller::isOperator(op) || threshold < 0 || threshold > maxThreshold)
                           return;
                       live->setCondition(channel, op, threshold);
                   }),
      showStats(this, RunsOn::Client, [this](int32_t powerIn, int32_t powerOut) {
          stats.powerIn = powerIn;
          stats.powerOut = powerOut;
      }) {}

SubstationController::~SubstationController() = default;

void SubstationController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // The pointer is given away here, so bindMachine has to come first.
    substation = std::dynamic_pointer_cast<MSubstation>(std::move(boundMachine));
    // One less than the current counter forces the first push: with a counter of 5 this holds 4,
    // and update sends the conditions even if the energy is still 0.
    if (substation) lastConditionCounter = substation->getChannelUpdateCounter() - 1;
}

MSubstation* SubstationController::liveSubstation() const {
    return substation && !substation->isDetached() ? substation.get() : nullptr;
}

void SubstationController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    MSubstation* live = liveSubstation();
    if (!live) return;
    const int energy = live->getComponent<ElectricComponent>().getEnergy();
    // Either change sends both, so the counter is remembered along with the energy.
    if (energy != storedEnergy || live->getChannelUpdateCounter() != lastConditionCounter) {
        storedEnergy = energy;
        lastConditionCounter = live->getChannelUpdateCounter();
        showState(storedEnergy, live->getChannelConditions());
    }
    const MSubstation::Stats& now = live->getStats();
    // Kept apart from the state above, so a change in power does not resend the conditions.
    if (now.powerIn != stats.powerIn || now.powerOut != stats.powerOut) {
        stats = now;
        showStats(stats.powerIn, stats.powerOut);
    }
}

glm::vec4 SubstationController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    // Supply and drain are judged by the cursor's stack, other slots by their own.
    const ItemStack& looked = group == "machine.supply" || group == "machine.drain" ? getCursorStack() : stack;
    if (!looked.isEmpty() && looked.getItemAs<IEnergyContainingItem>()) return Color::inputHighlight;
    // Whatever is not an energy item is left to the base, which gets the slot's own stack and not
    // the cursor's.
    return InventoryController::getSlotHighlight(group, slot, stack);
}
