#pragma once
// The panel of an item-processing machine (M: the electric furnace or the
// macerator): its slots, progress and stored energy, and the data channel
// each of its two triggers drives. The host pushes progress, energy and the
// trigger table when any changed; the client assigns a trigger's channel.
//
// The host takes a trigger of the two and a channel of the four, or none;
// anything else changes nothing.
#include <memory>
#include <optional>
#include <string>

#include "World/DataLink.h"
#include "controllers/InventoryController.h"
#include "machines/MItemProcessor.h"

template <typename M>
class ItemProcessorController : public InventoryController {
public:
    static constexpr int progressTotal = 300;
    static constexpr int energyCapacity = 10000;

    explicit ItemProcessorController(ControllerChannel& channel);
    ~ItemProcessorController() override;

    // Host: binds the machine's stores; keeps it when it is an M.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the three values when one of them changed.
    void update() override;
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // An upgrade's speed and efficiency, and what the machine makes of the stack.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // Client: what the widgets show (the channel pickers edit the table in
    // place); host: what was pushed last.
    int progress = 0;
    int storedEnergy = 0;
    MItemProcessor::ChannelTable triggerChannels;

    // Index 11 (client): progress, stored energy, trigger table.
    Operation<void(int32_t, int32_t, MItemProcessor::ChannelTable)> pushState;
    // Index 12 (host): the channel a trigger drives, or none.
    Operation<void(MItemProcessor::Trigger, std::optional<DataLink::Channel>)> setTriggerChannel;

    // The text and colour of one upgrade rating: "+4 speed", "-2 efficiency".
    static std::string formatUpgradeStat(int32_t value, const std::string& name);
    static glm::vec4 getUpgradeStatColor(int32_t value);

private:
    // The bound machine while it stands; null once it is being removed.
    M* liveMachine() const;

    std::shared_ptr<M> machine;
};

class MElectricFurnace;
class MMacerator;
extern template class ItemProcessorController<MElectricFurnace>;
extern template class ItemProcessorController<MMacerator>;
