/*
 * Keeps the client's view of an engineering table in step with the host and checks what the client
 * asks for. On the host, update has the table and its data component sync the channel and rule
 * mirrors, compares the rest itself and sends everything through pushState. A channel picked on
 * the client goes first into a mirror entry, then through onTriggerUpdated or
 * onInputItemChannelUpdated to a host operation that validates it. Slot highlights read the
 * mirrored inputs, so they follow the last state received.
 */
#include "panels/EngineeringTableController.h"

#include <algorithm>

#include "content/ItemRecipeRegistry.h"
#include "gui/Color.h"
#include "items/IEnergyContainingItem.h"
#include "panels/MirrorList.h"

EngineeringTableController::EngineeringTableController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      pushState(this, RunsOn::Client,
                [this](int32_t energy, int32_t work, bool on, std::vector<ItemStack> inputs, ItemStack output,
                       int32_t counter, TriggerChannels triggers, std::vector<std::optional<Channel>> itemChannels,
                       std::vector<DataCableComponent::InputRule> rules) {
                    storedEnergy = energy;
                    // The arrow multiplies by its length: a host value past the total is full.
                    progress = std::clamp(work, 0, progressMaximum);
                    switchedOn = on;
                    inputStacks = std::move(inputs);
                    outputStack = std::move(output);
                    recipeUpdateCounter = counter;
                    triggerChannels = triggers;
                    // The pickers and the rules' rows are bound to the entries.
                    updateMirrorList(inputItemChannels, std::move(itemChannels));
                    updateMirrorList(inputRules, std::move(rules));
                }),
      setSwitch(this, RunsOn::Host,
                [this](bool on) {
                    if (auto* live = bound()) live->setSwitch(on);
                }),
      selectRecipe(this, RunsOn::Host,
                   [this](uint32_t recipeId) {
                       if (bound() && isTableRecipe(recipeId)) bound()->setRecipe(recipeId);
                   }),
      setTriggerChannel(this, RunsOn::Host,
                        [this](MEngineeringTable::Trigger trigger, std::optional<Channel> channel) {
                            if (!bound() || trigger != MEngineeringTable::Trigger::NotEnoughPower ||
                                (channel && !RemoteDataComponent::isChannel(*channel)))
                                return;
                            // The one trigger let through owns the array's single entry, hence the
                            // fixed index 0. A pick without a channel passes the check above as
                            // well.
                            triggerChannels[0] = channel;
                            bound()->setTriggerToChannel(trigger, channel);
                        }),
      setInputItemChannel(this, RunsOn::Host,
                          [this](uint32_t counter, uint32_t index, std::optional<Channel> channel) {
                              // A pick made on the view of an older recipe never lands on the new one's inputs.
                              if (!bound() || static_cast<int64_t>(counter) != recipeUpdateCounter ||
                                  counter != bound()->getRecipeUpdateCounter() || index >= inputItemChannels.size() ||
                                  (channel && !RemoteDataComponent::isChannel(*channel)))
                                  return;
                              // The check above compares the mirror's counter in 64 bits because
                              // it starts at -1: as an unsigned 32-bit number that would equal
                              // 4294967295, and a call with that counter could match. The index
                              // check keeps this write inside the vector.
                              inputItemChannels[index] = channel;
                              bound()->setInputItemToChannel(counter, index, channel);
                          }),
      dataComponent(this, [this] { return bound() ? bound()->tryGetComponent<DataCableComponent>() : nullptr; },
                    RemoteDataComponent::switchVerbs) {}

EngineeringTableController::~EngineeringTableController() = default;

bool EngineeringTableController::isTableRecipe(uint32_t recipeId) {
    const ItemRecipe* recipe = itemRecipeRegistry.getRecipeByID(recipeId);
    // Levels are compared by order, so recipes of lower levels pass too; an unknown id gives a
    // null recipe and false.
    return recipe && static_cast<int>(recipe->identity.level) <= static_cast<int>(ItemRecipe::Level::EngineeringTable);
}

void EngineeringTableController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    // Null for another kind of machine; bound() is then null too, and the setters above do
    // nothing.
    table = std::dynamic_pointer_cast<MEngineeringTable>(boundMachine);
}

void EngineeringTableController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !bound()) return;
    bool changed = table->syncChannelTable(triggerChannels);
    // The sync call stands left of the ||, so it runs even when changed is already true; the other
    // way round, the short circuit would skip it and leave this mirror stale.
    changed = table->syncItemInputChannelTable(inputItemChannels) || changed;
    if (auto* data = table->tryGetComponent<DataCableComponent>()) changed = data->syncInputRules(inputRules) || changed;
    const int counter = static_cast<int>(table->getRecipeUpdateCounter());
    // The input and output stacks are not compared: the recipe counter stands for them. Its mirror
    // starts at -1, so a table at counter 0 is pushed on the first update.
    if (!changed && storedEnergy == table->getStoredEnergy() && progress == table->getProgress() &&
        switchedOn == table->isSwitchedOn() && recipeUpdateCounter == counter)
        return;
    storedEnergy = table->getStoredEnergy();
    progress = table->getProgress();
    switchedOn = table->isSwitchedOn();
    recipeUpdateCounter = counter;
    inputStacks = table->getInputStacks();
    outputStack = table->getOutputStack();
    pushState(storedEnergy, progress, switchedOn, inputStacks, outputStack, recipeUpdateCounter, triggerChannels,
              inputItemChannels, inputRules);
}

void EngineeringTableController::onTriggerUpdated(MEngineeringTable::Trigger trigger) {
    if (static_cast<size_t>(trigger) >= triggerChannels.size()) return;
    setTriggerChannel(trigger, triggerChannels[static_cast<size_t>(trigger)]);
}

void EngineeringTableController::onInputItemChannelUpdated(uint32_t index) {
    if (index >= inputItemChannels.size()) return;
    // Sends the counter of the recipe this view shows, so the host can refuse a late pick: one
    // made at counter 4 is dropped once the table is at 5.
    setInputItemChannel(static_cast<uint32_t>(recipeUpdateCounter), index, inputItemChannels[index]);
}

glm::vec4 EngineeringTableController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    ItemStack& cursor = getCursorStack();
    auto matchesInput = [this](const ItemStack& tested) {
        for (const ItemStack& input : inputStacks)
            if (tested.canMergeFrom(input)) return true;
        return false;
    };
    if (group == "machine.recharge")
        return cursor.getItemAs<IEnergyContainingItem>() ? Color::rechargeHighlight : glm::vec4(0.0f);
    if (group == "machine.input")
        return !cursor.isEmpty() && matchesInput(cursor) ? Color::inputHighlight : glm::vec4(0.0f);
    // Stacks outside the machine's groups are settled here: an input wins over an energy item, and
    // a stack that is neither gets no colour instead of the base's. Empty slots and the remaining
    // machine groups fall through to the base.
    if (group.rfind("machine.", 0) != 0 && !stack.isEmpty()) {
        if (matchesInput(stack)) return Color::inputHighlight;
        if (stack.getItemAs<IEnergyContainingItem>()) return Color::rechargeHighlight;
        return glm::vec4(0.0f);
    }
    return InventoryController::getSlotHighlight(group, slot, stack);
}

// The shared pointer keeps the object alive after it leaves the world, so the detached check is
// what tells that the table is gone.
MEngineeringTable* EngineeringTableController::bound() const {
    return table && !table->isDetached() ? table.get() : nullptr;
}
