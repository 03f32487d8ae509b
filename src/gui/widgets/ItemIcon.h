#pragma once
// An item's icon, without its count.
#include "gui/Widget.h"
#include "items/ItemStack.h"

class ItemIcon : public Widget {
public:
    explicit ItemIcon(const ItemStack& stack) : stack(stack) {}
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {8, 8}; }

private:
    ItemStack stack;
};
