/*
 * Edits and state take opposite ways through this panel. A client's edit reaches the host as a
 * command, is checked, and is passed to the junction. The junction's counters then tell update
 * that something moved, and showState carries both halves back to the client. The copies of the
 * two counters, kept on both ends, decide what is sent and what is taken.
 */
#include "panels/BeltJunctionController.h"

#include <utility>

#include "panels/MirrorList.h"

namespace belt_junction_controller {

// A rule may have no channel, so an empty value passes; a present one is compared by its raw byte,
// with Channel3 as the highest allowed.
bool isChannel(const std::optional<DataLink::Channel>& channel) {
    return !channel || static_cast<uint8_t>(*channel) <= static_cast<uint8_t>(DataLink::Channel::Channel3);
}

bool isOutput(MBeltJunction::OutputBelt output) {
    return static_cast<uint8_t>(output) <= static_cast<uint8_t>(MBeltJunction::OutputBelt::Default);
}

} // namespace belt_junction_controller

BeltJunctionController::BeltJunctionController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showState(this, RunsOn::Client,
                [this](uint32_t newRuleCounter, std::vector<MBeltJunction::Rule> newRules, uint32_t newStatsCounter,
                       MBeltJunction::Stats newStats) {
                    // When only the statistics moved, the counters match here and the rules stay
                    // untouched, so the rows keep the entries they are editing.
                    if (newRuleCounter != ruleCounter) {
                        ruleCounter = newRuleCounter;
                        // The rule rows hold the entries until they are built anew.
                        updateMirrorList(rules, std::move(newRules));
                    }
                    if (newStatsCounter != statsCounter) {
                        statsCounter = newStatsCounter;
                        stats = std::move(newStats);
                    }
                }),
      addRule(this, RunsOn::Host,
              [this](uint32_t) {
                  // There is no index to check, so ruleOwner is not used; a list already at
                  // maxRules is refused, which keeps the size from passing that limit.
                  if (!junction || junction->isDetached() || junction->getRules().size() >= MBeltJunction::maxRules)
                      return;
                  junction->addRule();
              }),
      deleteRule(this, RunsOn::Host,
                 [this](uint32_t index) {
                     if (MBeltJunction* owner = ruleOwner(index)) owner->deleteRule(index);
                 }),
      setRuleControlChannel(this, RunsOn::Host,
                            [this](uint32_t index, std::optional<DataLink::Channel> channel) {
                                if (!belt_junction_controller::isChannel(channel)) return;
                                if (MBeltJunction* owner = ruleOwner(index))
                                    owner->setRuleControlChannel(index, channel);
                            }),
      setRuleOutputBelt(this, RunsOn::Host,
                        [this](uint32_t index, MBeltJunction::OutputBelt output) {
                            if (!belt_junction_controller::isOutput(output)) return;
                            if (MBeltJunction* owner = ruleOwner(index)) owner->setRuleOutputBelt(index, output);
                        }),
      setRuleInterval(this, RunsOn::Host,
                      [this](uint32_t index, uint32_t interval) {
                          // The routing divides by the interval.
                          if (interval < minInterval || interval > maxInterval) return;
                          if (MBeltJunction* owner = ruleOwner(index)) owner->setRuleInterval(index, interval);
                      }),
      setRuleRefStack(this, RunsOn::Host,
                      [this](uint32_t index, ItemStack stack) {
                          if (MBeltJunction* owner = ruleOwner(index)) owner->setRuleRefStack(index, stack);
                      }),
      swapRules(this, RunsOn::Host, [this](uint32_t a, uint32_t b) {
          // Both indices must name a rule, or neither rule moves; equal indices pass and reach the
          // junction as they are.
          if (MBeltJunction* owner = ruleOwner(a); owner && ruleOwner(b)) owner->swapRules(a, b);
      }) {}

BeltJunctionController::~BeltJunctionController() = default;

void BeltJunctionController::onConnect(std::shared_ptr<Machine> boundMachine) {
    // The cast must come before the next line, which moves the pointer away.
    junction = std::dynamic_pointer_cast<MBeltJunction>(boundMachine);
    bindMachine(std::move(boundMachine));
}

MBeltJunction* BeltJunctionController::ruleOwner(uint32_t index) const {
    // With three rules, index 2 passes and index 3 gives null; an empty list refuses every index.
    // The pointer is not owning, so each command asks for it anew.
    if (!junction || junction->isDetached() || index >= junction->getRules().size()) return nullptr;
    return junction.get();
}

void BeltJunctionController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !junction || junction->isDetached()) return;
    // Kept in a variable because ruleCounter is overwritten before the statistics are compared,
    // and the early return below still needs the answer. If the rule counter goes from 4 to 5
    // while the statistics stand still, the return is skipped and both halves are sent.
    bool rulesMoved = junction->getRuleUpdateCounter() != ruleCounter;
    if (rulesMoved) {
        ruleCounter = junction->getRuleUpdateCounter();
        rules = junction->getRules();
    }
    if (junction->getStatUpdateCounter() != statsCounter) {
        statsCounter = junction->getStatUpdateCounter();
        stats = junction->getStats();
    } else if (!rulesMoved) {
        return;
    }
    showState(ruleCounter, rules, statsCounter, stats);
}
