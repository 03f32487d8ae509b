#pragma once
// An editable grid of the panel's list of item stacks, 12 cells of 14 × 14
// to a row and at least 9 rows high. A click on an entry removes it at once
// (later ones move up) and reports its index; a click on the add cell after
// the last entry opens the item picker just below it, whose choice goes to
// the add callback (the list itself is left to the caller).
#include <functional>
#include <vector>

#include "gui/Widget.h"
#include "items/ItemStack.h"

class ItemListSelector : public Widget {
public:
    static constexpr int cellSize = 14;
    static constexpr int cellsPerRow = 12;
    static constexpr int minRows = 9;

    ItemListSelector(std::vector<ItemStack>& stacks, std::function<void(ItemStack)> onAdd,
                     std::function<void(int)> onRemove);
    ~ItemListSelector() override;

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseUp(uint8_t button) override;

private:
    void drawItem(GuiPainter& ctx, glm::ivec2 position, const ItemStack& stack);
    void drawAddButton(GuiPainter& ctx, glm::ivec2 position);
    void openAddFilterPopup(glm::ivec2 position);
    // The top-left corner of cell i.
    static glm::ivec2 cellOf(size_t index);
    bool isMouseInCell(glm::ivec2 position) const;

    std::vector<ItemStack>* stacks;
    std::function<void(ItemStack)> onAdd;
    std::function<void(int)> onRemove;
};
