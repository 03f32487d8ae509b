#pragma once
// A slot of an inventory controller's group: it shows the controller's copy
// of the slot and sends the player's clicks on it (left and right button,
// Shift with the left; not while a Control key is held).
#include <string>

#include "gui/widgets/StaticItemSlot.h"

class InventoryController;

class ItemSlot : public StaticItemSlot {
public:
    ItemSlot(InventoryController* controller, std::string group, int slot);

    void onMouseDown(uint8_t button) override;
    glm::vec4 getHighlight() override;
    void getExtraToolTipLines(ToolTip& tip) override;

    InventoryController* getController() const { return controller; }
    const std::string& getGroup() const { return group; }
    int getSlot() const { return slot; }

private:
    InventoryController* controller;
    std::string group;
    int slot;
};
