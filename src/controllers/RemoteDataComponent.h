#pragma once
// The five host operations through which a machine panel edits the bound
// machine's data input rules: add one, remove one, and set a rule's channel,
// destination state or verb. A member of the panel, registered where the
// panel constructs it; the panel mirrors the rules to its client itself.
//
// What the client sends is checked before anything changes: a rule index
// must name a rule, a channel one of the four, a verb one of the verbs the
// panel offers (any verb of at most maxVerbLength bytes when it offers
// none), and a new rule must leave at most maxRules. A refused call changes
// nothing and is still answered.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controllers/Controller.h"
#include "machines/components/DataCableComponent.h"

class RemoteDataComponent {
public:
    // A verb the machine's rules may fire and the caption panels show for it.
    struct Verb {
        std::string_view value;
        std::string_view caption;
    };
    // Switching the machine on and off, the verbs of most machines.
    static const std::vector<Verb> switchVerbs;

    static constexpr size_t maxVerbLength = DataCableComponent::maxVerbLength;
    static constexpr size_t maxRules = DataCableComponent::maxInputRules;

    // The data-cable component of the bound machine, or null without one; asked afresh by every operation.
    using ComponentGetter = std::function<DataCableComponent*()>;

    RemoteDataComponent(Controller* controller, ComponentGetter getComponent, std::vector<Verb> verbs = {});
    // The operations' bodies refer to this object.
    RemoteDataComponent(const RemoteDataComponent&) = delete;
    RemoteDataComponent& operator=(const RemoteDataComponent&) = delete;

    // The verbs offered, in the panel's order; empty when any verb goes.
    const std::vector<Verb>& getVerbs() const { return verbs; }
    // Whether a rule may carry the verb or the channel.
    bool acceptsVerb(const std::string& verb) const;
    static bool isChannel(DataLink::Channel channel);

    // All run on the host, in this order of registration.
    Controller::Operation<void(DataCableComponent::InputRule)> addRule;
    Controller::Operation<void(uint32_t)> removeRule;
    Controller::Operation<void(uint32_t, DataLink::Channel)> setRuleChannel;
    Controller::Operation<void(uint32_t, bool)> setRuleDestState;
    Controller::Operation<void(uint32_t, std::string)> setRuleVerb;

private:
    // The bound component when it holds a rule at the index; null otherwise.
    DataCableComponent* ruleOwner(uint32_t index) const;

    ComponentGetter getComponent;
    std::vector<Verb> verbs;
};
