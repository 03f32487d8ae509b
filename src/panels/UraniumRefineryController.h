#pragma once
// The uranium refinery's panel, a picture of the refinery: its supply, drain
// and recharge slots, the refining progress, the refined uranium in its tank
// and its stored energy, pushed by the host whenever one of them changes.
// It has no commands.
#include <memory>
#include <string>

#include "controllers/InventoryController.h"

class MUraniumRefinery;

class UraniumRefineryController : public InventoryController {
public:
    static constexpr int tankCapacity = 20000;
    static constexpr int energyCapacity = 1000;
    static constexpr int progressTotal = 300;

    explicit UraniumRefineryController(ControllerChannel& channel);
    ~UraniumRefineryController() override;

    // Host: binds the machine's stores; keeps it when it is a refinery.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the three values when one changed.
    void update() override;
    // Uranium dust, fluid containers and energy items, by what the cursor
    // holds over the machine's slots and by the stack in the player's own.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;

    const int& getStoredEnergy() const { return storedEnergy; }
    const int& getRefinedUranium() const { return refinedUranium; }
    const int& getProgress() const { return progress; }

    // Index 11 (client): energy, refined uranium, progress.
    Operation<void(int32_t, int32_t, int32_t)> showState;

private:
    // The bound refinery while it stands; null once it is being removed.
    MUraniumRefinery* liveRefinery() const;

    std::shared_ptr<MUraniumRefinery> refinery;
    int storedEnergy = 0;
    int refinedUranium = 0;
    int progress = 0;
};
