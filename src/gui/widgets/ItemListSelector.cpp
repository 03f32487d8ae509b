/*
 * Lays out the entries in cells 0 to size - 1 and the add button in the cell after them. Drawing
 * turns an index into a position, and a click turns the position back into an index, so both must
 * use the same cell size and row length. The list is read through a pointer at each call, so it
 * must outlive the widget.
 */
#include "gui/widgets/ItemListSelector.h"

#include <algorithm>
#include <utility>

#include "gui/Color.h"
#include "gui/ItemDrawing.h"
#include "gui/PopupPresentation.h"
#include "gui/ToolTip.h"
#include "ingame/ItemPicker.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

ItemListSelector::ItemListSelector(std::vector<ItemStack>& list, std::function<void(ItemStack)> add,
                                   std::function<void(int)> remove)
    : stacks(&list), onAdd(std::move(add)), onRemove(std::move(remove)) {}

ItemListSelector::~ItemListSelector() = default;

glm::ivec2 ItemListSelector::cellOf(size_t index) {
    // Index 14 lies in column 2 of row 1, at (28, 14).
    return {static_cast<int>(index % cellsPerRow) * cellSize, static_cast<int>(index / cellsPerRow) * cellSize};
}

bool ItemListSelector::isMouseInCell(glm::ivec2 position) const {
    // The far edges are excluded, so that a point on a border belongs to one cell only.
    return isMouseInside() && mousePos.x >= position.x && mousePos.x < position.x + cellSize &&
           mousePos.y >= position.y && mousePos.y < position.y + cellSize;
}

glm::ivec2 ItemListSelector::getMinSize() {
    // The extra row leaves room for the add cell: 107 entries need 9 rows, while 108 fill those
    // and push the add cell into a tenth.
    const int rows = std::max(minRows, static_cast<int>(stacks->size() / cellsPerRow) + 1);
    return {cellsPerRow * cellSize, cellSize * rows};
}

void ItemListSelector::draw(GuiPainter& ctx) {
    GuiPainter::color = Color::widgetBackground;
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    for (size_t i = 0; i < stacks->size(); ++i) drawItem(ctx, cellOf(i), (*stacks)[i]);
    drawAddButton(ctx, cellOf(stacks->size()));
}

void ItemListSelector::drawItem(GuiPainter& ctx, glm::ivec2 position, const ItemStack& stack) {
    const int x = position.x, y = position.y;
    GuiPainter::color = Color::faded;
    // The smaller square painted over this one leaves a 1-pixel frame.
    ctx.drawRect(x + 1, y + 1, 12, 12);
    GuiPainter::color = Color::widgetBackground;
    ctx.drawRect(x + 2, y + 2, 10, 10);
    ItemDrawing::drawIcon(ctx, x + 3, y + 3, stack);
    if (!isMouseInCell(position)) return;
    ctx.createToolTip().addLine(Color::faded, stack.getDisplayName());
    GuiPainter::color = glm::vec4(1.0f);
    // Drawn after the icon so that the remove mark lies on top of it.
    ctx.drawMaterial(Material::filterRemove, x + 1, y + 1);
}

void ItemListSelector::drawAddButton(GuiPainter& ctx, glm::ivec2 position) {
    const int x = position.x, y = position.y;
    const bool open = isHostingPopup();
    glm::vec4 frame = open ? glm::vec4(1.0f) : Color::faded;
    if (isMouseInCell(position)) {
        ctx.createToolTip().addLine(Color::positiveStat, "Add...");
        frame = glm::vec4(1.0f);
    }
    GuiPainter::color = frame;
    ctx.drawRect(x + 1, y + 1, 12, 12);
    // While the popup is open the button is filled white, hovered or not.
    GuiPainter::color = open ? glm::vec4(1.0f) : Color::widgetBackground;
    ctx.drawRect(x + 2, y + 2, 10, 10);
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(Material::create, x + 3, y + 3);
}

void ItemListSelector::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    // Space right of the last column must be excluded: x = 170 in the top row would otherwise
    // count as index 12, the first cell of the second row.
    if (button != 1 || !isMouseInside() || mousePos.x >= cellsPerRow * cellSize) return;
    // Inverse of the cell layout: (30, 20) gives 2 + 12 * 1 = 14. Indices beyond the add cell
    // match neither branch below and do nothing.
    const size_t index = static_cast<size_t>(mousePos.x / cellSize + cellsPerRow * (mousePos.y / cellSize));
    if (index == stacks->size()) {
        const glm::ivec2 cell = cellOf(index);
        // The button's square starts 1 pixel into the cell and is 12 high, so 13 is its lower
        // edge.
        openAddFilterPopup({cell.x + 1, cell.y + 13});
    } else if (index < stacks->size()) {
        stacks->erase(stacks->begin() + static_cast<long>(index));
        // The entry is already gone here; the index tells where it was.
        if (onRemove) onRemove(static_cast<int>(index));
    }
}

void ItemListSelector::openAddFilterPopup(glm::ivec2 position) {
    // A choice neither changes the list nor closes the popup here.
    openPopup(PopupPresentation::relToHost(position), new ItemPicker([this](const ItemStack& stack) {
                  if (onAdd) onAdd(stack);
              }));
}
