/*
 * Forwards widget operations to a target that is looked up afresh for each one, so the widget
 * shown can change between calls. Resizes and mouse events first update the portal's own Widget
 * state, then reach the target if there is one.
 */
#include "gui/Portal.h"

void Portal::onResize(glm::ivec2 newSize) {
    Widget::onResize(newSize);
    if (Widget* t = target()) t->onResize(newSize);
}

void Portal::draw(GuiPainter& ctx) {
    if (Widget* t = target()) {
        // The target gets no viewport of its own, so it takes over the portal's absolute position.
        t->absPos = absPos;
        t->draw(ctx);
    }
}

glm::ivec2 Portal::getMinSize() {
    // Looked up once, so the null test and the use concern the same widget.
    Widget* t = target();
    return t ? t->getMinSize() : glm::ivec2(0, 0);
}

void Portal::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    if (Widget* t = target()) t->onMouseMoved(pos);
}

void Portal::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (Widget* t = target()) t->onMouseUp(button);
}

void Portal::onMouseDown(uint8_t button) {
    Widget::onMouseDown(button);
    if (Widget* t = target()) t->onMouseDown(button);
}

void Portal::onScroll(int amount) {
    if (Widget* t = target()) t->onScroll(amount);
}

void Portal::getInternalTabOrder(std::vector<Widget*>& order) {
    if (Widget* t = target()) t->getInternalTabOrder(order);
}

void Portal::forEachChild(const std::function<void(Widget&)>& visit) {
    if (Widget* t = target()) visit(*t);
}
