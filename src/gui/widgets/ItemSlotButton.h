#pragma once
// A slot showing a fixed stack that runs an action when the left button is
// released over it (without a Control key).
#include <functional>

#include "gui/widgets/StaticItemSlot.h"

class ItemSlotButton : public StaticItemSlot {
public:
    ItemSlotButton(const ItemStack& stack, std::function<void()> action);
    void onMouseUp(uint8_t button) override;

private:
    std::function<void()> action;
};
