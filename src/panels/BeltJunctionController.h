#pragma once
// The belt junction's panel: the junction's routing rules, edited one
// setting at a time, and its per-item statistics. The host sends the whole
// state (both halves) whenever the junction's rule or statistics counter
// moved; the client takes each half only when its counter differs.
//
// The host checks what a client sends before the junction sees it: a rule
// index must name a rule, an add must leave at most the junction's most
// rules, an interval lies from 1 to 8, a channel and an output name one of
// theirs. A refused command changes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "controllers/InventoryController.h"
#include "machines/MBeltJunction.h"

class BeltJunctionController : public InventoryController {
public:
    // The intervals the panel offers: every stack up to every eighth.
    static constexpr uint32_t minInterval = 1;
    static constexpr uint32_t maxInterval = 8;

    explicit BeltJunctionController(ControllerChannel& channel);
    ~BeltJunctionController() override;

    bool isBusy() override { return false; }
    // Host: keeps the machine when it is a junction and binds the player's stores.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the state when either of the junction's counters moved.
    void update() override;

    // Client: what the host pushed last, which the rule rows edit in place.
    // Host: what it pushed last.
    std::vector<MBeltJunction::Rule> rules;
    MBeltJunction::Stats stats;
    uint32_t getRuleCounter() const { return ruleCounter; }
    uint32_t getStatsCounter() const { return statsCounter; }

    // Index 11 (client): rule counter, rules, statistics counter, statistics.
    Operation<void(uint32_t, std::vector<MBeltJunction::Rule>, uint32_t, MBeltJunction::Stats)> showState;
    // Indices 12 to 18 (host): add a rule (the argument is unused), delete
    // one, set its channel, output, interval and reference stack, swap two.
    Operation<void(uint32_t)> addRule;
    Operation<void(uint32_t)> deleteRule;
    Operation<void(uint32_t, std::optional<DataLink::Channel>)> setRuleControlChannel;
    Operation<void(uint32_t, MBeltJunction::OutputBelt)> setRuleOutputBelt;
    Operation<void(uint32_t, uint32_t)> setRuleInterval;
    Operation<void(uint32_t, ItemStack)> setRuleRefStack;
    Operation<void(uint32_t, uint32_t)> swapRules;

private:
    // The bound junction when it is still in the world and holds the rule.
    MBeltJunction* ruleOwner(uint32_t index) const;

    std::shared_ptr<MBeltJunction> junction;
    uint32_t ruleCounter = 0xFFFFFFFF;
    uint32_t statsCounter = 0xFFFFFFFF;
};
