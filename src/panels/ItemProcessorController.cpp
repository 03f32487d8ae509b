/*
 * Runs the panel of a processing machine on both sides of a connection. On the host, update()
 * compares the bound machine with the mirrored fields and sends them through pushState when
 * something differs. On the client, that operation fills the same fields for the widgets, and
 * setTriggerChannel carries a channel choice back to the host. Host access to the machine goes
 * through liveMachine(), so a machine being removed is left alone. Highlights and tooltips are
 * worked out from item types and M's static recipe lookup, without the bound machine.
 */
#include "panels/ItemProcessorController.h"

#include <algorithm>

#include "controllers/RemoteDataComponent.h"
#include "controllers/ToolTipText.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "items/Item.h"
#include "items/MachineUpgrade.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"

namespace item_processor_controller {

// The emptiness test comes first, so the recipe lookup is not called with an empty stack; an empty
// result means there is no recipe.
bool processes(const ItemStack& stack, ItemStack (*process)(const ItemStack&)) {
    return !stack.isEmpty() && !process(stack).isEmpty();
}

template <typename T>
bool is(const ItemStack& stack) {
    return !stack.isEmpty() && stack.getItemAs<T>();
}

} // namespace item_processor_controller

template <typename M>
ItemProcessorController<M>::ItemProcessorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      pushState(this, RunsOn::Client,
                [this](int32_t steps, int32_t energy, MItemProcessor::ChannelTable channels) {
                    // The arrow multiplies by its length: a host value past the total is full.
                    progress = std::clamp(steps, 0, progressTotal);
                    storedEnergy = energy;
                    triggerChannels = channels;
                }),
      setTriggerChannel(this, RunsOn::Host,
                        [this](MItemProcessor::Trigger trigger, std::optional<DataLink::Channel> channel) {
                            M* live = liveMachine();
                            const auto index = static_cast<size_t>(trigger);
                            // The trigger arrives as a bare enum value, so it is bounds-checked
                            // before it indexes the table. An empty channel passes the check,
                            // because it is how a trigger is unassigned.
                            if (!live || index >= triggerChannels.size() ||
                                (channel && !RemoteDataComponent::isChannel(*channel)))
                                return;
                            // Kept as pushed, so that the next update does not echo it back.
                            triggerChannels[index] = channel;
                            live->setTriggerToChannel(trigger, channel);
                        }) {}

template <typename M>
ItemProcessorController<M>::~ItemProcessorController() = default;

template <typename M>
void ItemProcessorController<M>::onConnect(std::shared_ptr<Machine> boundMachine) {
    // Binding comes before the cast because the next line moves the pointer away. A machine that
    // is not an M leaves the member null, and the host code then does nothing with it.
    bindMachine(boundMachine);
    machine = std::dynamic_pointer_cast<M>(std::move(boundMachine));
}

template <typename M>
M* ItemProcessorController<M>::liveMachine() const {
    return machine && !machine->isDetached() ? machine.get() : nullptr;
}

template <typename M>
void ItemProcessorController<M>::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host) return;
    M* live = liveMachine();
    if (!live) return;
    // Synchronised before the comparison below, so the table is brought up to date even when
    // progress or energy alone would cause the push.
    const bool channelsChanged = live->syncChannelTable(triggerChannels);
    if (!channelsChanged && progress == live->getProgress() && storedEnergy == live->getStoredEnergy()) return;
    progress = live->getProgress();
    storedEnergy = live->getStoredEnergy();
    pushState(progress, storedEnergy, triggerChannels);
}

// For the machine's own slots the held stack decides the colour, showing where it could go. For
// other groups the slot's own stack decides, showing which items the machine can use. There the
// first match wins, so a processable item that is also an upgrade gets the input colour.
template <typename M>
glm::vec4 ItemProcessorController<M>::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    using namespace item_processor_controller;
    const ItemStack& cursor = getCursorStack();
    const glm::vec4 none(0.0f);
    if (group == "machine.input") return processes(cursor, M::getOutputItemS) ? Color::inputHighlight : none;
    if (group == "machine.output") return InventoryController::getSlotHighlight(group, slot, stack);
    if (group == "machine.recharge") return is<IEnergyContainingItem>(cursor) ? Color::rechargeHighlight : none;
    if (group == "machine.upgrades") return is<MachineUpgrade>(cursor) ? Color::upgradeHighlight : none;
    if (processes(stack, M::getOutputItemS)) return Color::inputHighlight;
    if (is<MachineUpgrade>(stack)) return Color::upgradeHighlight;
    if (is<IEnergyContainingItem>(stack)) return Color::rechargeHighlight;
    return InventoryController::getSlotHighlight(group, slot, stack);
}

template <typename M>
void ItemProcessorController<M>::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    if (stack.isEmpty()) return;
    if (const auto* upgrade = stack.getItemAs<MachineUpgrade>()) {
        addToolTipText(tip, getUpgradeStatColor(upgrade->getSpeed()), formatUpgradeStat(upgrade->getSpeed(), "speed"));
        addToolTipText(tip, getUpgradeStatColor(upgrade->getEfficiency()),
                       formatUpgradeStat(upgrade->getEfficiency(), "efficiency"));
    }
    // Not an alternative to the upgrade lines: an upgrade that also has a recipe shows both. The
    // line reads as verb, "to", count, name.
    const ItemStack result = M::getOutputItemS(stack);
    if (!result.isEmpty())
        addToolTipText(tip, Color::inputHighlight,
                       formatString("$+ to $+ $+", M::verb, result.getStackSize(),
                                    result.getDisplayName()));
}

// The sign is written separately from the magnitude: -2 gives "-" and 2, so "-2 efficiency", while
// 0 takes the first branch and gives "+0 speed".
template <typename M>
std::string ItemProcessorController<M>::formatUpgradeStat(int32_t value, const std::string& name) {
    // The magnitude in 64 bits: the lowest i32 has none in 32.
    if (value >= 0) return formatString("+$+ $+", value, name);
    return formatString("-$+ $+", -int64_t(value), name);
}

template <typename M>
glm::vec4 ItemProcessorController<M>::getUpgradeStatColor(int32_t value) {
    if (value < 0) return Color::negativeStat;
    if (value > 0) return Color::positiveStat;
    return Color::faded;
}

// The member definitions live in this source file and the header declares these instantiations
// extern, so a further machine type needs a line in both places or it will not link.
template class ItemProcessorController<MElectricFurnace>;
template class ItemProcessorController<MMacerator>;
