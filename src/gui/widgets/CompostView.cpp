/*
 * Draws the outline first, then walks the cells upwards from the floor, moving up even past a cell
 * whose item is unknown so that the others keep their places.
 */
#include "gui/widgets/CompostView.h"

#include "gui/Color.h"
#include "gui/ItemDrawing.h"
#include "items/ItemRegistry.h"
#include "render/GuiPainter.h"

void CompostView::draw(GuiPainter& ctx) {
    const int w = currentSize.x, h = currentSize.y;
    GuiPainter::color = Color::compostViewBorder;
    ctx.drawRect(0, 0, 2, 1);
    ctx.drawRect(w - 2, 0, 2, 1);
    ctx.drawRect(1, 1, 1, h - 1);
    ctx.drawRect(w - 2, 1, 1, h - 1);
    ctx.drawRect(1, h - 1, w - 2, 1);
    // At the minimum height of 33 the icons start at 24, 16, 8 and 0, the first resting just above
    // the floor line.
    int y = h - 9;
    for (const MCompostBin::CompostCell& cell : cells) {
        // A name no item has leaves its cell empty.
        if (const Item* item = itemRegistry.getItemByName(cell.itemName)) ItemDrawing::drawPlainIcon(ctx, 2, y, *item);
        y -= 8;
    }
}
