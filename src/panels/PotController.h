#pragma once
// The panel of the stone and iron pots: the pot's heat, the progress of the
// batch it smelts and its burning fuel, pushed by the host whenever one of
// them or the pot's kind changes. It sends no commands of its own; fuel and
// smeltable stacks light up over the slots that take them.
#include <cstdint>
#include <memory>
#include <string>

#include "controllers/InventoryController.h"

class MPot;

class PotController : public InventoryController {
public:
    explicit PotController(ControllerChannel& channel);
    ~PotController() override;

    // Host: binds the machine's stores; keeps it when it is a pot.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: after the base's update, pushes the state when it changed.
    void update() override;
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // What the stack smelts to and how long it burns, in every group.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    const uint32_t& getTemperature() const { return temperature; }
    const uint32_t& getProgress() const { return progress; }
    const uint32_t& getFuelLeft() const { return fuelLeft; }
    const uint32_t& getFuelTotal() const { return fuelTotal; }
    // The progress one batch needs in the pot shown.
    const uint32_t& getCompletedProgress() const { return completedProgress; }
    const bool& isIron() const { return iron; }

    // Index 11 (client): temperature, progress, fuel left, fuel total, iron.
    Operation<void(uint32_t, uint32_t, uint32_t, uint32_t, bool)> showState;

private:
    std::shared_ptr<MPot> pot;
    uint32_t temperature = 0;
    uint32_t progress = 0;
    uint32_t fuelLeft = 0;
    uint32_t fuelTotal = 0;
    uint32_t completedProgress;
    bool iron = false;
};
