/*
 * Sets white first, so an earlier widget's colour cannot tint the arrow.
 */
#include "gui/widgets/DownArrow.h"

#include "render/GuiPainter.h"
#include "render/Material.h"

void DownArrow::draw(GuiPainter& ctx) {
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(Material::downArrow, 2, 2);
}
