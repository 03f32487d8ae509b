/*
 * Checks and applies a client's edits to the bound machine's data input rules. Each operation
 * fetches the component afresh, tests its arguments and only then changes a rule; a failed test
 * returns without effect. Edits of an existing rule share ruleOwner for the lookup and the bounds
 * test, and adding a rule uses the same channel and verb tests as changing one.
 */
#include "controllers/RemoteDataComponent.h"

#include <algorithm>

const std::vector<RemoteDataComponent::Verb> RemoteDataComponent::switchVerbs = {
    {"TurnOn", "Turn on"},
    {"TurnOff", "Turn off"},
};

// Members are initialised in the order the header declares them, so the operations come before
// getComponent and verbs. Their bodies read those two through this only when they run.
RemoteDataComponent::RemoteDataComponent(Controller* controller, ComponentGetter getter, std::vector<Verb> offered)
    : addRule(controller, Controller::RunsOn::Host,
              [this](const DataCableComponent::InputRule& rule) {
                  DataCableComponent* component = getComponent();
                  if (!component || component->getInputRules().size() >= maxRules) return;
                  if (!isChannel(rule.channel) || !acceptsVerb(rule.verb)) return;
                  component->addInputRule(rule);
              }),
      removeRule(controller, Controller::RunsOn::Host,
                 [this](uint32_t index) {
                     if (DataCableComponent* component = ruleOwner(index)) component->removeInputRule(index);
                 }),
      setRuleChannel(controller, Controller::RunsOn::Host,
                     [this](uint32_t index, DataLink::Channel channel) {
                         DataCableComponent* component = ruleOwner(index);
                         if (component && isChannel(channel)) component->setInputRuleChannel(index, channel);
                     }),
      setRuleDestState(controller, Controller::RunsOn::Host,
                       [this](uint32_t index, bool state) {
                           if (DataCableComponent* component = ruleOwner(index))
                               component->setInputRuleDestState(index, state);
                       }),
      setRuleVerb(controller, Controller::RunsOn::Host,
                  [this](uint32_t index, const std::string& verb) {
                      DataCableComponent* component = ruleOwner(index);
                      if (component && acceptsVerb(verb)) component->setInputRuleVerb(index, verb);
                  }),
      getComponent(std::move(getter)),
      verbs(std::move(offered)) {}

bool RemoteDataComponent::acceptsVerb(const std::string& verb) const {
    if (verbs.empty()) return verb.size() <= maxVerbLength;
    return std::any_of(verbs.begin(), verbs.end(), [&](const Verb& offered) { return offered.value == verb; });
}

bool RemoteDataComponent::isChannel(DataLink::Channel channel) {
    // A received enum can hold a number that no enumerator has; as an unsigned byte it needs only
    // its upper bound tested.
    return static_cast<uint8_t>(channel) <= static_cast<uint8_t>(DataLink::Channel::Channel3);
}

DataCableComponent* RemoteDataComponent::ruleOwner(uint32_t index) const {
    DataCableComponent* component = getComponent();
    // With 3 rules, indexes 0 to 2 pass and 3 gives null; an empty list refuses every index.
    return component && index < component->getInputRules().size() ? component : nullptr;
}
