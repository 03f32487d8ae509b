/*
 * The host side applies a client's commands straight to the bound reactor, and update later finds
 * the difference from the last pushed copies and sends it back. The client side only stores what
 * the three show operations deliver. Host access to the reactor goes through liveReactor, so a
 * detached machine is neither changed nor read. The public copies serve both ends: what the
 * widgets show on one, what was sent last on the other.
 */
#include "panels/ChemicalReactorController.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "controllers/ToolTipText.h"
#include "gui/Color.h"
#include "items/IChemicalReactorComponent.h"
#include "panels/MirrorList.h"

ChemicalReactorController::ChemicalReactorController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      dataComponent(this,
                    [this]() -> DataCableComponent* {
                        // Looked up at each call instead of stored, so the rule commands get null
                        // once the reactor is detached.
                        MChemicalReactor* live = liveReactor();
                        return live ? live->tryGetComponent<DataCableComponent>() : nullptr;
                    },
                    RemoteDataComponent::switchVerbs),
      showState(this, RunsOn::Client,
                [this](int32_t kelvin, bool on) {
                    // Only the client's copy is clamped; the host keeps the raw reading, since
                    // update compares it with the reactor's own.
                    temperature = std::clamp(kelvin, 0, maxTemperature);
                    switchedOn = on;
                }),
      showInputRules(this, RunsOn::Client,
                     [this](std::vector<DataCableComponent::InputRule> rules) {
                         updateMirrorList(inputRules, std::move(rules));
                     }),
      showConditions(this, RunsOn::Client,
                     [this](std::array<MChemicalReactor::Condition, 4> received) { conditions = std::move(received); }),
      setSwitch(this, RunsOn::Host,
                [this](bool on) {
                    if (MChemicalReactor* live = liveReactor()) live->setSwitch(on);
                }),
      setConditionItem(this, RunsOn::Host,
                       [this](uint8_t index, ItemStack stack) {
                           MChemicalReactor* live = liveReactor();
                           // The index is unsigned, so the upper bound is enough: 3 passes and 4
                           // is refused.
                           if (!live || index >= live->conditions.size()) return;
                           MChemicalReactor::Condition& condition = live->conditions[index];
                           // An empty stack clears the whole condition, comparator and value
                           // included; any other stack replaces the item alone and keeps both.
                           if (stack.isEmpty())
                               condition = MChemicalReactor::Condition();
                           else
                               condition.stack = std::move(stack);
                       }),
      setConditionComparator(this, RunsOn::Host,
                             [this](uint8_t index, MChemicalReactor::Comparator comparator) {
                                 MChemicalReactor* live = liveReactor();
                                 // The comparator is checked by its raw byte, with GreaterOrEqual
                                 // as the highest allowed.
                                 if (!live || index >= live->conditions.size() ||
                                     static_cast<uint8_t>(comparator) >
                                         static_cast<uint8_t>(MChemicalReactor::Comparator::GreaterOrEqual))
                                     return;
                                 live->conditions[index].comparator = comparator;
                             }),
      setConditionValue(this, RunsOn::Host, [this](uint8_t index, int32_t value) {
          MChemicalReactor* live = liveReactor();
          // A value out of range is dropped, not clamped: 9216 is stored, while 9217 leaves the
          // old value in place.
          if (!live || index >= live->conditions.size() || value < 0 || value > maxConditionValue) return;
          live->conditions[index].value = value;
      }) {}

ChemicalReactorController::~ChemicalReactorController() = default;

void ChemicalReactorController::onConnect(std::shared_ptr<Machine> boundMachine) {
    // The bind gets its copy of the pointer first, because the next line moves it away.
    bindMachine(boundMachine);
    reactor = std::dynamic_pointer_cast<MChemicalReactor>(std::move(boundMachine));
}

MChemicalReactor* ChemicalReactorController::liveReactor() const {
    // Holding the shared pointer keeps the object alive after it leaves the world, so a non-null
    // reactor alone does not prove it is still in place.
    return reactor && !reactor->isDetached() ? reactor.get() : nullptr;
}

void ChemicalReactorController::update() {
    InventoryController::update();
    MChemicalReactor* live = getRunsOnPolicy() == RunsOn::Host ? liveReactor() : nullptr;
    if (!live) return;
    // Temperature and switch share one message, so flipping the switch resends an unchanged
    // temperature.
    if (live->getTemperature() != temperature || live->isSwitchedOn() != switchedOn) {
        temperature = live->getTemperature();
        switchedOn = live->isSwitchedOn();
        showState(temperature, switchedOn);
    }
    // The four conditions are compared and sent as a whole; an edit to one resends them all.
    if (live->conditions != conditions) {
        conditions = live->conditions;
        showConditions(conditions);
    }
    // The list handed to syncInputRules is the one sent next, so it must be current whenever that
    // call returns true. A reactor without the component sends no rules.
    if (auto* data = live->tryGetComponent<DataCableComponent>(); data && data->syncInputRules(inputRules))
        showInputRules(inputRules);
}

glm::vec4 ChemicalReactorController::getSlotHighlight(const std::string& group, int slot, ItemStack& stack) {
    // A component inside the chamber, like any stack that is no component, gets the base's
    // highlight instead.
    if (!stack.isEmpty() && group != "machine.chamber" && stack.getItemAs<IChemicalReactorComponent>())
        return Color::reactorHighlight;
    return InventoryController::getSlotHighlight(group, slot, stack);
}

void ChemicalReactorController::getExtraToolTipLines(const std::string&, int, ItemStack& stack, ToolTip& tip) {
    // The empty check comes first, so an empty stack is never asked for its item and adds no
    // lines.
    const auto* component = stack.isEmpty() ? nullptr : stack.getItemAs<IChemicalReactorComponent>();
    if (!component) return;
    std::ostringstream text;
    component->describeInChemicalReactor(stack, text);
    addToolTipText(tip, Color::reactorHighlight, text.str());
}
