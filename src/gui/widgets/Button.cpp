/*
 * Draws a push button and runs its action on a mouse release or a key release. The with... methods
 * and enabledIf() return the button itself, so they can be chained after construction. Drawing,
 * input and tab order each ask the enabled predicate anew, so a button can change state between
 * frames without being told.
 */
#include "gui/widgets/Button.h"

#include <algorithm>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "platform/Sdl.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/TextLayout.h"

namespace {
constexpr int IconSize = 8;
} // namespace

// The face colour is stored as a function, which lets a fixed colour and a computed one share the
// same path in draw().
Button::Button(std::string caption, std::function<void()> action)
    : caption(std::move(caption)), action(std::move(action)), faceColor([] { return Color::action; }) {}

Button* Button::withFaceColor(glm::vec4 color) {
    faceColor = [color] { return color; };
    return this;
}

// The function is called on each draw while the button is enabled, so it should be cheap and must
// not be empty.
Button* Button::withFaceColor(std::function<glm::vec4()> color) {
    faceColor = std::move(color);
    return this;
}

// The predicate must be callable, since calling an empty std::function throws.
Button* Button::enabledIf(std::function<bool()> predicate) {
    enabled = std::move(predicate);
    return this;
}

Button* Button::withIcon(Material& newIcon) {
    icon = &newIcon;
    return this;
}

Button* Button::withToolTip(std::string text) {
    toolTip = std::move(text);
    return this;
}

// Only a lower limit: a wider caption still widens the button, and an empty optional removes the
// limit.
Button* Button::withFixedMinWidth(std::optional<int> width) {
    fixedMinWidth = width;
    return this;
}

// The one-pixel space is counted only between an icon and a caption. A caption 30 wide with an
// icon gives 30 + 8 + 1 = 39, and an icon alone gives 8.
int Button::contentWidth() const {
    int width = caption.empty() ? 0 : TextLayout::measure(Font::generic, caption).x;
    if (icon) width += IconSize + (caption.empty() ? 0 : 1);
    return width;
}

glm::ivec2 Button::getMinSize() {
    // Leaves 3 pixels on either side, so content 39 wide asks for 45.
    int width = contentWidth() + 6;
    if (fixedMinWidth) width = std::max(width, *fixedMinWidth);
    return {width, 14};
}

void Button::draw(GuiPainter& ctx) {
    const int w = currentSize.x, h = currentSize.y;
    const bool isEnabled = enabled();
    // The same three keys that onKeyUp() accepts; keep both lists in step, or a key would act
    // without showing the button pressed.
    const bool keyHeld = sdl::isKeyHeld(SDL_SCANCODE_SPACE) || sdl::isKeyHeld(SDL_SCANCODE_RETURN) ||
                         sdl::isKeyHeld(SDL_SCANCODE_KP_ENTER);
    const bool pressed = (isMouseInside() && pressedByMouse) || (isFocused() && keyHeld);
    // The shift in pixels that makes the button look pushed in; a disabled button never moves.
    const int down = isEnabled && pressed ? 1 : 0;

    // Border and hover colours are derived from the faded face, so they follow it during a change
    // of colour.
    const glm::vec4 face = faceFade.sample(isEnabled ? faceColor() : Color::disabled);
    const glm::vec4 border = Color::borderVariant(face), hover = Color::tint(face);

    GuiPainter::color = border;
    // The bottom edge is painted first and the body over it. At a height of 14 the raised body
    // covers rows 0 to 12 and leaves row 13 visible as an edge; pressed, it covers rows 1 to 13
    // and hides the edge.
    ctx.drawRect(0, h - 1, w, 1);
    glm::vec4 outline = border;
    // Focus takes precedence over hovering, and a disabled button shows neither.
    if (isEnabled && isFocused())
        outline = Color::focused;
    else if (isEnabled && isMouseInside())
        outline = hover;
    GuiPainter::color = outlineFade.sample(outline);
    ctx.drawRect(0, down, w, h - 1);
    GuiPainter::color = face;
    ctx.drawRect(1, down + 1, w - 2, h - 3);

    const glm::ivec2 text = TextLayout::measure(Font::generic, caption);
    // Centres icon and caption as one unit, which is why contentWidth() must match what is drawn
    // below.
    int x = (w - contentWidth()) / 2;
    const int y = (h - text.y) / 2;
    if (icon) {
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawMaterial(*icon, x, y - 1 + down);
        x += IconSize + 1;
    }
    if (isEnabled) {
        // The shadow goes one pixel under the caption and has to be drawn first.
        GuiPainter::color = Color::shadow;
        ctx.drawText(Font::generic, x, y + down, caption);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawText(Font::generic, x, y - 1 + down, caption);
    } else {
        GuiPainter::color = Color::faded;
        ctx.drawText(Font::generic, x, y - 1 + down, caption);
    }

    // Does not depend on the enabled state, so a disabled button can still explain itself.
    if (isMouseInside() && toolTip) ctx.createToolTip().addLine(glm::vec4(1, 1, 1, 1), *toolTip);
}

// Nothing touches the button after action(), which may leave the screen the button is on.
void Button::activate() {
    Sound::buttonClick.play();
    action();
}

void Button::onMouseDown(uint8_t button) {
    Widget::onMouseDown(button);
    // Only marks the button as held for drawing; the action waits for the release.
    if (button == 1 && isMouseInside()) pressedByMouse = true;
}

void Button::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (button != 1) return;
    // Cleared before the checks, so a release outside the button or while it is disabled still
    // ends the pressed look, without running the action.
    pressedByMouse = false;
    if (enabled() && isMouseInside()) activate();
}

void Button::onKeyUp(uint32_t keycode) {
    // Checked again here because a button can become disabled while it has the focus.
    if (!enabled() || !isFocused()) return;
    if (keycode == KeyReturn || keycode == KeySpace || keycode == KeyKeypadEnter) activate();
}

void Button::getInternalTabOrder(std::vector<Widget*>& order) {
    // A disabled button stays out of the list, so tabbing passes over it.
    if (enabled()) order.push_back(this);
}
