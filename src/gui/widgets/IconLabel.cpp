/*
 * Draws and measures the same material, so the layout reserves exactly the icon's size.
 */
#include "gui/widgets/IconLabel.h"

#include "render/GuiPainter.h"
#include "render/Material.h"

IconLabel* IconLabel::withColor(glm::vec4 newTint) {
    tint = newTint;
    // Returned for chaining inside a widget expression.
    return this;
}

void IconLabel::draw(GuiPainter& ctx) {
    GuiPainter::color = tint;
    ctx.drawMaterial(*icon, 0, 0);
}

glm::ivec2 IconLabel::getMinSize() { return {icon->width(), icon->height()}; }
