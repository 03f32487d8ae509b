/*
 * Paints the whole current size, so a stretched panel is filled beyond its minimum.
 */
#include "gui/Panel.h"

#include "render/GuiPainter.h"
#include "render/Material.h"

void Panel::draw(GuiPainter& ctx) {
    GuiPainter::color = color;
    ctx.drawMaterial(Material::white, 0, 0, currentSize.x, currentSize.y);
}
