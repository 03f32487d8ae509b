/*
 * Sets the painter's shared colour from the bound variable, then draws the icon with it.
 */
#include "gui/widgets/ColorIndicator.h"

#include "render/GuiPainter.h"
#include "render/Material.h"

void ColorIndicator::draw(GuiPainter& ctx) {
    GuiPainter::color = color->toNormalizedVec();
    ctx.drawMaterial(icon, 0, 0);
}

glm::ivec2 ColorIndicator::getMinSize() {
    return {icon.width(), icon.height()};
}
