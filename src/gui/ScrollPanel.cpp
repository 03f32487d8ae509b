/*
 * Shows a window onto one child and moves it by an offset reached through a pointer, which may
 * lead to the panel's own integer, the caller's or a cached one. Layout gives the child its full
 * height, drawing shifts it up by the offset, and mouse positions are shifted back down to match.
 * Wheel and bar dragging both write that offset and limit it to the scrollable range.
 */
#include "gui/ScrollPanel.h"

#include <algorithm>

#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "render/GuiPainter.h"

namespace {
constexpr int BarWidth = 4;
constexpr int WheelStep = 12;
} // namespace

ScrollPanel::ScrollPanel(int& scroll, int minHeight, Widget* child)
    : Layout(child), minHeight(minHeight), scroll(&scroll), backgroundColor(Color::scrollPanelBackground) {}

ScrollPanel::ScrollPanel(int minHeight, Widget* child) : ScrollPanel(ownScroll, minHeight, child) {}

ScrollPanel::ScrollPanel(const std::string& stateKey, int minHeight, Widget* child)
    : ScrollPanel(ownScroll, minHeight, child) {
    // The pointer set by the delegated constructor is redirected to the cached integer;
    // sharedScroll holds a reference so that it stays valid.
    sharedScroll = RuntimeStateCache::get<int>(stateKey);
    scroll = sharedScroll.get();
}

ScrollPanel* ScrollPanel::withBackgroundColor(glm::vec4 color) {
    backgroundColor = color;
    return this;
}

// Uses the child's minimum height, not its current one, which layout() may have stretched to fill
// the panel.
int ScrollPanel::contentHeight() { return children.front().widget->getMinSize().y; }

int ScrollPanel::maxScroll() { return std::max(contentHeight() - currentSize.y, 0); }

void ScrollPanel::clampScroll() { *scroll = std::max(std::min(*scroll, maxScroll()), 0); }

glm::ivec2 ScrollPanel::getMinSize() { return {children.front().widget->getMinSize().x + BarWidth, minHeight}; }

void ScrollPanel::layout() {
    ChildNode& child = children.front();
    child.offset = glm::ivec2(0, 0);
    const int c = contentHeight();
    // Only a child that is too tall gives up the bar's column; one that fits gets the whole panel.
    if (c > currentSize.y)
        child.widget->onResize({currentSize.x - BarWidth, c});
    else
        child.widget->onResize(currentSize);
}

void ScrollPanel::draw(GuiPainter& ctx) {
    const int W = currentSize.x, H = currentSize.y;
    GuiPainter::color = backgroundColor;
    ctx.drawRect(0, 0, W, H);
    // The content or panel may have changed size since the offset was last written, so it is
    // limited again before use.
    clampScroll();
    const int s = *scroll;

    ChildNode& child = children.front();
    ctx.pushViewport();
    ctx.clipViewport({child.offset.x, child.offset.y - s}, child.widget->getCurrentSize() + glm::ivec2(0, s));
    child.widget->absPos = ctx.getAbsPos({0, 0});
    child.widget->draw(ctx);
    ctx.popViewport();

    const int c = contentHeight();
    if (c > H && c > 0) {
        GuiPainter::color = glm::vec4(0, 0, 0, 1);
        ctx.drawRect(W - 3, 0, 2, H);
        GuiPainter::color = Color::action;
        // With H 100, content 400 and offset 100, the thumb starts at 25 and is 25 high. At the
        // largest offset, 300, it starts at 75 and ends at the panel's bottom.
        const int thumbY = H * s / c;
        const int thumbHeight = (H * H + c - 1) / c;
        ctx.drawRect(W - BarWidth, thumbY, BarWidth, std::max(thumbHeight, 1));
    }
}

void ScrollPanel::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    ChildNode& child = children.front();
    const int s = *scroll;
    // Outside the panel the child is sent (-1, -1), so parts of it that are scrolled out of view
    // do not react as if the mouse were on them.
    child.widget->onMouseMoved(isMouseInside() ? glm::ivec2(pos.x - child.offset.x, pos.y + s - child.offset.y)
                                               : glm::ivec2(-1, -1));
    // A panel that lost its height mid-drag has nothing to map the movement onto.
    if (dragging && currentSize.y > 0) {
        *scroll = (pos.y - dragStartY) * contentHeight() / currentSize.y + dragStartScroll;
        // Dragging 10 pixels in a panel 100 high over content of 400 moves the offset by 40; the
        // limit stops it at either end.
        clampScroll();
    }
}

void ScrollPanel::onMouseDown(uint8_t button) {
    const bool barShown = contentHeight() > currentSize.y;
    // While the bar is shown, a press outside stops here; without a bar it still goes to the child
    // through Layout.
    if (barShown && !isMouseInside()) return;
    if (barShown && button == 1 && mousePos.x >= currentSize.x - BarWidth) {
        // The offset does not jump to the pressed point; it follows the movement from here.
        dragStartY = mousePos.y;
        dragging = true;
        // The movement is measured from this offset and the pressed point. The early return keeps
        // the press on the bar from the child.
        dragStartScroll = *scroll;
        focus();
        return;
    }
    Layout::onMouseDown(button);
}

void ScrollPanel::onMouseUp(uint8_t button) {
    // Ends the drag wherever the mouse is, since a drag may leave the panel.
    if (button == 1) dragging = false;
    Layout::onMouseUp(button);
}

void ScrollPanel::onScroll(int amount) {
    if (!isMouseInside()) return;
    // A panel with nothing to scroll leaves the turn to the screen around it.
    if (maxScroll() > 0) Widget::wheelTaken = true;
    *scroll = std::min(std::max(*scroll - WheelStep * amount, 0), maxScroll());
    // The content has moved under a mouse that may be still, so the child is sent its new relative
    // position.
    onMouseMoved(mousePos);
}
