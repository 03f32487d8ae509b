#include "gui/PopupContainer.h"

#include "gui/Color.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

void PopupContainer::layout() {
    ChildNode& content = children.front();
    auto [position, size] = presentation.layout(hostPosition, currentSize, content.widget);
    content.offset = position + 1;
    content.widget->onResize(size - 2);
}

glm::ivec2 PopupContainer::getMinSize() { return children.front().widget->getMinSize() + 2; }

void PopupContainer::draw(GuiPainter& ctx) {
    // The popup hides whatever cursor the widgets under it chose.
    if (isMouseInside()) setCursor(Material::cursor, {0, 0});
    const ChildNode& content = children.front();
    const glm::ivec2 size = content.widget->getCurrentSize();
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawRect(content.offset.x - 1, content.offset.y - 1, size.x + 2, size.y + 2);
    GuiPainter::color = Color::widgetBackground;
    ctx.drawRect(content.offset.x, content.offset.y, size.x, size.y);
    Layout::draw(ctx);
}

void PopupContainer::onMouseUp(uint8_t button) {
    // Only the container itself gets a release that began outside the content.
    // It may have been closed since the press (Escape in the same frame).
    if (button == 1 && !children.front().widget->isMouseInside()) {
        if (getTopPopup() == this) closeTopPopup();
    } else {
        Layout::onMouseUp(button);
    }
}
