#pragma once
// The chemical reactor's panel: its chamber, switch and temperature, the
// data input rules and the four conditions that drive its data channels.
// The host pushes the temperature with the switch, the conditions and the
// rules, each only when it changed since its last push.
//
// The host takes a condition's index from 0 to 3, a comparator from 0 to 5
// and a value from 0 to 9216; anything else changes nothing. The client
// takes a pushed temperature into the thermometer's scale, 0 to
// maxTemperature.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "controllers/InventoryController.h"
#include "controllers/RemoteDataComponent.h"
#include "machines/MChemicalReactor.h"
#include "machines/components/DataCableComponent.h"

class ChemicalReactorController : public InventoryController {
public:
    static constexpr int32_t maxConditionValue = 9216;
    // The thermometer's full scale, where the reactor burns out.
    static constexpr int maxTemperature = MChemicalReactor::burnOutTemperature;

    explicit ChemicalReactorController(ControllerChannel& channel);
    ~ChemicalReactorController() override;

    // Host: binds the machine's stores; keeps it when it is a reactor.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes what changed: state, conditions, rules, in that order.
    void update() override;
    // Reactor components in every group but the chamber.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // A reactor component's description, one line of the reactor colour per line.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // Indices 11 to 15 (host): the reactor's data input rules.
    RemoteDataComponent dataComponent;

    // Client: what the widgets show and edit; host: what was pushed last.
    bool switchedOn = false;
    int temperature = MChemicalReactor::roomTemperature;
    std::array<MChemicalReactor::Condition, 4> conditions;
    std::vector<DataCableComponent::InputRule> inputRules;

    // Indices 16 to 18 (client): the pushes.
    Operation<void(int32_t, bool)> showState;
    Operation<void(std::vector<DataCableComponent::InputRule>)> showInputRules;
    Operation<void(std::array<MChemicalReactor::Condition, 4>)> showConditions;
    // Indices 19 to 22 (host): the switch and a condition's item, comparator and value.
    Operation<void(bool)> setSwitch;
    Operation<void(uint8_t, ItemStack)> setConditionItem;
    Operation<void(uint8_t, MChemicalReactor::Comparator)> setConditionComparator;
    Operation<void(uint8_t, int32_t)> setConditionValue;

private:
    // The bound reactor while it is in the world, or null.
    MChemicalReactor* liveReactor() const;

    std::shared_ptr<MChemicalReactor> reactor;
};
