#pragma once
// The engineering table's panel: the host pushes the table's energy,
// progress, switch, selected recipe, data output channels and data input
// rules whenever one of them changed; the client switches the table, picks
// a recipe of the table's list and maps its outputs to data channels.
//
// The host takes only what the table can use: a recipe an engineering table
// makes, the one trigger, an input index of the recipe the client saw (its
// update counter must be the current one). A refused call changes nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "World/DataLink.h"
#include "controllers/InventoryController.h"
#include "controllers/RemoteDataComponent.h"
#include "machines/MEngineeringTable.h"
#include "machines/components/DataCableComponent.h"

class EngineeringTableController : public InventoryController {
public:
    using Channel = DataLink::Channel;
    using TriggerChannels = std::array<std::optional<Channel>, 1>;

    static constexpr int energyCapacity = MEngineeringTable::energyCap;
    static constexpr int progressMaximum = MEngineeringTable::stepsPerItem;

    explicit EngineeringTableController(ControllerChannel& channel);
    ~EngineeringTableController() override;

    // Host: binds the table's stores; keeps it when it is an engineering table.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the whole state when anything shown changed.
    void update() override;
    // The recharge slot for an energy item on the cursor, the input slots
    // for a stack of the recipe's inputs on the cursor, and the player's
    // stacks that are inputs (or else energy items).
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    // Whether the recipe is one an engineering table makes.
    static bool isTableRecipe(uint32_t recipeId);

    // The channel pickers call these after writing the picked channel into the mirror.
    void onTriggerUpdated(MEngineeringTable::Trigger trigger);
    void onInputItemChannelUpdated(uint32_t index);

    // Mirrors: what the client shows, what the host pushed last.
    int storedEnergy = 0;
    int progress = 0;
    bool switchedOn = false;
    std::vector<ItemStack> inputStacks;
    // Empty while no recipe is selected.
    ItemStack outputStack;
    int recipeUpdateCounter = -1;
    TriggerChannels triggerChannels;
    std::vector<std::optional<Channel>> inputItemChannels;
    std::vector<DataCableComponent::InputRule> inputRules;

    // Index 11 (client): the whole state.
    Operation<void(int32_t, int32_t, bool, std::vector<ItemStack>, ItemStack, int32_t, TriggerChannels,
                   std::vector<std::optional<Channel>>, std::vector<DataCableComponent::InputRule>)>
        pushState;
    // Index 12 (host).
    Operation<void(bool)> setSwitch;
    // Index 13 (host): a recipe of the table's list.
    Operation<void(uint32_t)> selectRecipe;
    // Index 14 (host).
    Operation<void(MEngineeringTable::Trigger, std::optional<Channel>)> setTriggerChannel;
    // Index 15 (host): recipe update counter, input index, channel.
    Operation<void(uint32_t, uint32_t, std::optional<Channel>)> setInputItemChannel;
    // Indices 16 to 20 (host): the table's data input rules.
    RemoteDataComponent dataComponent;

private:
    // The bound machine while it stands in the world; null once it is gone.
    MEngineeringTable* bound() const;
    std::shared_ptr<MEngineeringTable> table;
};
