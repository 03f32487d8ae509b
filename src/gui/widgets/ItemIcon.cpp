/*
 * Draws its own copy of the stack at the widget's origin.
 */
#include "gui/widgets/ItemIcon.h"

#include "gui/ItemDrawing.h"

void ItemIcon::draw(GuiPainter& ctx) {
    ItemDrawing::drawIcon(ctx, 0, 0, stack);
}
