#pragma once
// The substation's panel: the stored energy with its supply and drain slots,
// one condition per data channel and the energy flow. The host pushes the
// energy with the conditions when either changed, and the statistics when
// they changed; the client sets one channel's condition.
//
// The host takes a channel from 0 to 3, an operator from 0 to 2 and a
// threshold from 0 to the store's capacity; anything else changes nothing.
#include <cstdint>
#include <map>
#include <memory>

#include "World/DataLink.h"
#include "controllers/InventoryController.h"
#include "machines/MSubstation.h"

class SubstationController : public InventoryController {
public:
    using Conditions = std::map<DataLink::Channel, MSubstation::Condition>;
    static constexpr int32_t maxThreshold = MSubstation::capacity;

    explicit SubstationController(ControllerChannel& channel);
    ~SubstationController() override;

    // Host: binds the machine's stores; keeps it when it is a substation,
    // so that the first update pushes the energy and the conditions.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: the energy and conditions, then the statistics, when changed.
    void update() override;
    // Energy items: over the supply and drain slots by what the cursor
    // carries, elsewhere by the slot's own stack.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Client: the condition of a channel the panel edits in place (created
    // with the default condition when missing).
    MSubstation::Condition& conditionOf(DataLink::Channel channel) { return conditions[channel]; }
    const Conditions& getConditions() const { return conditions; }
    const int& getStoredEnergy() const { return storedEnergy; }
    const MSubstation::Stats& getStats() const { return stats; }

    // Index 11 (client): the energy and the conditions of channels 0 to 3.
    Operation<void(int32_t, Conditions)> showState;
    // Index 12 (host): a channel's operator and threshold.
    Operation<void(DataLink::Channel, MSubstation::Operator, int32_t)> setCondition;
    // Index 13 (client): power in, power out.
    Operation<void(int32_t, int32_t)> showStats;

private:
    // The bound substation while it stands; null once it is being removed.
    MSubstation* liveSubstation() const;

    std::shared_ptr<MSubstation> substation;
    int storedEnergy = 0;
    int32_t lastConditionCounter = 0;
    MSubstation::Stats stats;
    Conditions conditions;
};
