#pragma once
// The compost bin's panel: its supply and drain slots and the cells of
// food decomposing between them, pushed whole whenever the bin's cell list
// changed. Food anywhere tells in its tool tip how long it decomposes and
// how much compost it gives.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include <glm/vec4.hpp>

#include "controllers/InventoryController.h"
#include "machines/MCompostBin.h"

class CompostBinController : public InventoryController {
public:
    explicit CompostBinController(ControllerChannel& channel);
    ~CompostBinController() override;

    // Host: binds the bin's stores; keeps it when it is a compost bin.
    void onConnect(std::shared_ptr<Machine> boundMachine) override;
    // Host: pushes the cells when the bin's list changed (always the first time).
    void update() override;
    // The supply slot while food is on the cursor; food in the player's slots.
    glm::vec4 getSlotHighlight(const std::string& group, int slot, ItemStack& stack) override;
    // For food: its decomposition time in minutes and the compost it gives.
    void getExtraToolTipLines(const std::string& group, int slot, ItemStack& stack, ToolTip& tip) override;

    // Client: what the cell view shows; host: what was pushed last.
    std::list<MCompostBin::CompostCell> cells;

    // Index 11 (client): the whole cell list.
    Operation<void(std::list<MCompostBin::CompostCell>)> showCells;

private:
    std::shared_ptr<MCompostBin> bin;
    // The bin's change counter when the cells were last pushed.
    std::optional<uint64_t> changeMark;
};
