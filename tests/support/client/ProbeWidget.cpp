/*
 * Appends one line to a single static log for each draw, input event, popup closing or deletion
 * that reaches a probe, so a test can compare the order of events across several probes.
 */
#include "support/client/ProbeWidget.h"

#include "render/GuiPainter.h"

namespace testutil {

std::vector<std::string> ProbeWidget::log;

// The log is static, so this line can still be read once the probe is gone.
ProbeWidget::~ProbeWidget() { log.push_back(name + " deleted"); }

void ProbeWidget::draw(GuiPainter& ctx) {
    log.push_back(name + " draw");
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
}

void ProbeWidget::onMouseMoved(glm::ivec2 pos) {
    // The base handler runs before the logging, so whatever it makes other probes log comes ahead
    // of this line.
    Widget::onMouseMoved(pos);
    log.push_back(name + " move " + std::to_string(pos.x) + "," + std::to_string(pos.y));
}

void ProbeWidget::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    log.push_back(name + " up " + std::to_string(button));
}

void ProbeWidget::onMouseDown(uint8_t button) {
    Widget::onMouseDown(button);
    log.push_back(name + " down " + std::to_string(button));
}

void ProbeWidget::onKeyDown(uint32_t keycode) { log.push_back(name + " keydown " + std::to_string(keycode)); }

void ProbeWidget::onKeyUp(uint32_t keycode) { log.push_back(name + " keyup " + std::to_string(keycode)); }

void ProbeWidget::onScroll(int amount) { log.push_back(name + " scroll " + std::to_string(amount)); }

void ProbeWidget::onTextInput(std::string text) { log.push_back(name + " text " + text); }

void ProbeWidget::onPopupClosed() {
    // Logged before the callback runs, so lines the callback adds come after this one.
    log.push_back(name + " popup closed");
    if (onClosed) onClosed();
}

void ProbeWidget::getInternalTabOrder(std::vector<Widget*>& order) {
    if (focusable) order.push_back(this);
}

} // namespace testutil
