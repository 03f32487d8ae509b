/*
 * Asks the animation for its current frame at each call, so the minimum size can change along with
 * the picture.
 */
#include "gui/widgets/AnimationView.h"

#include "render/Animation.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

void AnimationView::draw(GuiPainter& ctx) {
    Material* frame = animation.getCurrentFrame();
    if (!frame) return;
    // The painter's colour is shared state, so an earlier widget's tint would otherwise carry
    // over.
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(*frame, 0, 0);
}

glm::ivec2 AnimationView::getMinSize() {
    Material* frame = animation.getCurrentFrame();
    return frame ? glm::ivec2(frame->width(), frame->height()) : glm::ivec2(0, 0);
}
