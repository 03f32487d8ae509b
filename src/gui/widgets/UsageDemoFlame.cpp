/*
 * Derives the flame's two numbers from the client's update counter before each draw, and forwards
 * size and pointer to the wrapped indicator.
 */
#include "gui/widgets/UsageDemoFlame.h"

#include "core/KelmorvaneClient.h"

void UsageDemoFlame::draw(GuiPainter& ctx) {
    // With period 40 and counter 95, 25 remain. The zero test avoids a modulo by zero.
    remaining = period == 0 ? 0 : period - static_cast<unsigned>(KelmorvaneClient::getUpdateCounter() % period);
    total = period;
    flame.onResize(currentSize);
    flame.draw(ctx);
}

void UsageDemoFlame::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    flame.onMouseMoved(pos);
}
