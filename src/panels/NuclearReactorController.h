#pragma once
// The nuclear reactor's panel. The host pushes the reactor's whole state on
// every update (the cell temperatures change all the time): the switch, the
// stored energy, one temperature per chamber cell and the data input rules.
// The chamber's slots read their cell's temperature from the pushed copy.
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "controllers/InventoryController.h"
#include "controllers/RemoteDataComponent.h"
#include "machines/components/DataCableComponent.h"

class MNuclearReactor;

class NuclearReactorController : public InventoryController {
public:
    explicit NuclearReactorController(ControllerChannel& channel);
    ~NuclearReactorController() override;

    // Host: binds the machine's stores; keeps it when it is a reactor.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, refreshes the copies from the reactor
    // and pushes them all, changed or not.
    void update() override;
    // The drain slot lights up while the cursor holds an energy item; a
    // chamber slot shows its component's own highlight for its cell; the
    // player's slots mark energy items and reactor components.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // A reactor component's description, a line of the reactor colour per
    // line of text, in every group.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // The copy of cell (x, y), chamber slot x + 8 y; 300 outside the 8 × 8 grid.
    int getCellTemperature(glm::ivec2 cell) const;
    bool isSwitchedOn() const { return switchedOn; }
    // The mirrors the panel's widgets are bound to; the switch flips its own.
    bool& switchMirror() { return switchedOn; }
    const int& getStoredEnergy() const { return storedEnergy; }
    const std::vector<DataCableComponent::InputRule>& getInputRules() const { return inputRules; }
    std::vector<DataCableComponent::InputRule>& inputRuleMirror() { return inputRules; }
    const std::vector<int>& getCellTemperatures() const { return cellTemperatures; }

    // Index 11 (client): the pushed state.
    Operation<void(bool, int32_t, std::vector<int32_t>, std::vector<DataCableComponent::InputRule>)> showState;
    // Index 12 (host): switches the reactor on or off.
    Operation<void(bool)> setSwitch;
    // Indices 13 to 17 (host): the reactor's data input rules, switching it on and off.
    RemoteDataComponent dataComponent;

private:
    // The bound reactor while it stands; null once it is being removed.
    MNuclearReactor* liveReactor() const;

    std::shared_ptr<MNuclearReactor> reactor;
    bool switchedOn = false;
    int storedEnergy = 0;
    std::vector<DataCableComponent::InputRule> inputRules;
    std::vector<int> cellTemperatures;
};
