/*
 * Paints the pot picture before the child, so the child lies on top.
 */
#include "gui/widgets/PotView.h"

#include <algorithm>

#include "render/GuiPainter.h"
#include "render/Material.h"

void PotView::layout() {
    children.front().offset = glm::ivec2(0, 0);
    children.front().widget->onResize(children.front().widget->getMinSize());
}

void PotView::draw(GuiPainter& ctx) {
    // Heat 2500 picks frame 2, at x 32; from 3000 on the last frame stays.
    const int frame = static_cast<int>(std::min(heat / 1000u, 3u));
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(Material::potTemperature, 16 * frame, 0, 16, 16, 2, currentSize.y - 17, 16, 16);
    Layout::draw(ctx);
}
