/*
 * Mouse and keyboard input both pass through flip(), which changes the bound bool in place and
 * then reports it. Drawing reads the same bool and the predicate anew, so a change made by the
 * owner shows without a call to the switch.
 */
#include "gui/widgets/Switch.h"

#include "core/Log.h"
#include "core/Sound.h"
#include "platform/SdlKeycodes.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

Switch::Switch(bool& value, std::function<void(bool)> change) : target(&value), onChange(std::move(change)) {}

Switch* Switch::enabledIf(std::function<bool()> predicate) {
    enabled = std::move(predicate);
    return this;
}

void Switch::draw(GuiPainter& ctx) {
    // Disabled takes precedence over focused, so a switch disabled while it has the focus uses the
    // cell at 54.
    const int column = !enabled() ? 54 : isFocused() ? 27 : 0;
    const int row = *target ? 8 : 0;
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(Material::switchUI, column, row, 27, 8, 0, 0, 27, 8);
}

// The bool is written before the callback runs, so code reading it from there sees the new value.
void Switch::flip() {
    *target = !*target;
    if (!onChange) crash("Switch without a change callback.");
    onChange(*target);
}

void Switch::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (!enabled() || button != 1 || !isMouseInside()) return;
    Sound::switchFlip.play();
    flip();
}

void Switch::onKeyDown(uint32_t keycode) {
    if (enabled() && (keycode == KeySpace || keycode == KeyReturn)) flip();
}

void Switch::getInternalTabOrder(std::vector<Widget*>& order) {
    if (enabled()) order.push_back(this);
}
