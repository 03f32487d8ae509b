/*
 * Lets a panel's client edit a machine's item filter and keeps its copy current. The three host
 * operations check their arguments and change the filter's state; update, called on the host,
 * compares that state's change count with the last one sent and pushes the whole settings through
 * showConfig, whose client body stores them in config.
 */
#include "controllers/RemoteItemFilterConfig.h"

#include <utility>

#include "items/ItemFilterState.h"

RemoteItemFilterConfig::RemoteItemFilterConfig(Controller* controller, StateGetter getter)
    : setFilterType(controller, Controller::RunsOn::Host,
                    [this](FilterType type) {
                        ItemFilterState* state = getState();
                        // The type arrives as a number, so one above AllExcept is refused before
                        // it reaches the filter.
                        if (!state || static_cast<uint8_t>(type) > static_cast<uint8_t>(FilterType::AllExcept))
                            return;
                        state->setFilterType(type);
                    }),
      addStack(controller, Controller::RunsOn::Host,
               [this](ItemStack stack) {
                   ItemFilterState* state = getState();
                   // A stack of an unknown item decodes empty.
                   if (!state || stack.isEmpty() || state->getConfig().stacks.size() >= maxStacks) return;
                   state->addItemFilter(stack);
               }),
      removeStack(controller, Controller::RunsOn::Host,
                  [this](uint32_t index) {
                      ItemFilterState* state = getState();
                      if (!state || index >= state->getConfig().stacks.size()) return;
                      state->removeItemFilter(static_cast<int>(index));
                  }),
      getState(std::move(getter)),
      showConfig(controller, Controller::RunsOn::Client,
                 [this](ItemFilterConfig received) { config = std::move(received); }) {}

RemoteItemFilterConfig::~RemoteItemFilterConfig() = default;

void RemoteItemFilterConfig::update() {
    ItemFilterState* state = getState();
    if (!state) return;
    // lastSentKey is empty until the first push, so even a count of 0 is sent once.
    if (lastSentKey && *lastSentKey == state->getChangeCount()) return;
    config = state->getConfig();
    lastSentKey = state->getChangeCount();
    showConfig(config);
}
