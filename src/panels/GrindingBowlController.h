#pragma once
// The grinding bowl's panel: its input and output slots with the progress
// between them, and the button that sends one grinding press to the host.
// The host pushes the bowl's progress whenever it changed.
#include <cstdint>
#include <memory>

#include <glm/vec4.hpp>

#include "controllers/InventoryController.h"
#include "machines/MGrindingBowl.h"

class GrindingBowlController : public InventoryController {
public:
    // The presses one item takes: the progress arrow's full length.
    static constexpr uint32_t progressTotal = MGrindingBowl::pressesPerItem;

    explicit GrindingBowlController(ControllerChannel& channel);
    ~GrindingBowlController() override;

    // Host: binds the bowl's stores; keeps it when it is a grinding bowl.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the progress when it changed.
    void update() override;
    // Grindable stacks, and the input slot while one is on the cursor; never the output.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // What a grindable stack grinds to.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // Client: what the progress arrow shows; host: what was pushed last.
    uint32_t progress = 0;

    // Index 11 (client): the progress.
    Operation<void(uint32_t)> showProgress;
    // Index 12 (host): one press.
    Operation<void()> grind;

private:
    std::shared_ptr<MGrindingBowl> bowl;
};
