/*
 * Draws the bound colour as a swatch and edits it in place through popup sliders. Mouse and
 * keyboard both end in activate(), which plays the sound and opens the popup. The sliders write
 * straight into the caller's variable, so the next draw shows the new colour.
 */
#include "gui/widgets/ColorSelector.h"

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/PopupPresentation.h"
#include "gui/widgets/Slider.h"
#include "platform/SdlKeycodes.h"
#include "render/GuiPainter.h"

ColorSelector* ColorSelector::withChangedCallback(std::function<void()> callback) {
    changedCallback = std::move(callback);
    return this;
}

void ColorSelector::draw(GuiPainter& ctx) {
    target->a = 255;
    // The outline stays lit while the popup is open, even when the mouse has left the swatch.
    const bool lit = isMouseInside() || isFocused() || isHostingPopup();
    GuiPainter::color = outlineFade.sample(lit ? glm::vec4(1, 1, 1, 1) : Color::widgetBackground);
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    GuiPainter::color = target->toNormalizedVec();
    // The colour is inset by one pixel, which leaves the first rectangle visible as the outline; a
    // 16 by 8 swatch shows 14 by 6 of colour.
    ctx.drawRect(1, 1, currentSize.x - 2, currentSize.y - 2);
}

void ColorSelector::onMouseDown(uint8_t button) {
    Widget::onMouseDown(button);
    if (isMouseInside()) activate();
}

void ColorSelector::onKeyDown(uint32_t keycode) {
    if (keycode == KeySpace || keycode == KeyReturn) activate();
}

void ColorSelector::getInternalTabOrder(std::vector<Widget*>& order) {
    order.push_back(this);
}

void ColorSelector::activate() {
    Sound::select.play();
    const std::function<void()>& changed = changedCallback;
    auto* sliders = new Column(new Slider<uint8_t, int>(target->r, 0, 255, "Red: $+", changed),
                               new Slider<uint8_t, int>(target->g, 0, 255, "Green: $+", changed),
                               new Slider<uint8_t, int>(target->b, 0, 255, "Blue: $+", changed));
    openPopup(PopupPresentation::relToHost({0, currentSize.y}), sliders);
}
