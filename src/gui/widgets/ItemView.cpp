/*
 * Asks the player for the selected slot and the stack at each draw, so changes show without
 * notification.
 */
#include "gui/widgets/ItemView.h"

#include "entities/Player.h"
#include "gui/Color.h"
#include "render/GuiPainter.h"

void ItemView::draw(GuiPainter& ctx) {
    GuiPainter::color = slot == player->getSelectedSlot() ? Color::selection : Color::widgetBackground;
    ctx.drawRect(4, 7, 12, 12);
    player->inventory().getStackInSlot(slot).draw(ctx, 6, 9);
}
