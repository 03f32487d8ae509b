/*
 * Wraps a single face widget as a clickable menu row. Drawing and releasing the button both ask
 * the condition again, so an entry can become enabled or disabled while its menu is open. The text
 * constructor only builds a label and hands it to the general one.
 */
#include "gui/MenuButton.h"

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/widgets/Label.h"
#include "render/GuiPainter.h"

MenuButton::MenuButton(Widget* face, std::function<void()> action) : Layout(face), action(std::move(action)) {}

MenuButton::MenuButton(const std::string& text, std::function<void()> action)
    : MenuButton(new Label(text, glm::vec4(1, 1, 1, 1)), std::move(action)) {}

MenuButton* MenuButton::enabledIf(std::function<bool()> condition) {
    enabledCondition = std::move(condition);
    return this;
}

MenuButton* MenuButton::withoutClosingPopup() {
    closesPopup = false;
    return this;
}

void MenuButton::draw(GuiPainter& ctx) {
    // A disabled entry aims for the transparent colour even under the mouse, so it does not light
    // up.
    const glm::vec4 target = isMouseInside() && enabledCondition() ? Color::selection : glm::vec4(0, 0, 0, 0);
    GuiPainter::color = highlight.sample(target);
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    Layout::draw(ctx);
}

// The face has a one-pixel border on each side: a 40 by 10 face needs 42 by 12, and layout() takes
// the same 2 off again.
glm::ivec2 MenuButton::getMinSize() { return children.front().widget->getMinSize() + 2; }

void MenuButton::layout() {
    children.front().offset = glm::ivec2(1, 1);
    children.front().widget->onResize(currentSize - 2);
}

void MenuButton::onMouseDown(uint8_t button) { Widget::onMouseDown(button); }

void MenuButton::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (!enabledCondition() || !isMouseInside() || button != 1) return;
    Sound::select.play();
    action();
    // The action may have closed the menu itself.
    if (closesPopup && anyPopupsOpen()) closeTopPopup();
}
