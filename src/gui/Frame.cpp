/*
 * Fills the widget's area with its colour, then draws its single child inset by the margin.
 */
#include "gui/Frame.h"

#include "gui/Color.h"
#include "render/GuiPainter.h"

Frame::Frame(Widget* child) : Frame(Color::frameBackground, child) {}

Frame::Frame(glm::vec4 color, Widget* child) : Layout(child), backgroundColor(color) {}

Frame* Frame::withMargin(int newMargin) {
    margin = newMargin;
    return this;
}

void Frame::draw(GuiPainter& ctx) {
    GuiPainter::color = backgroundColor;
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    Layout::draw(ctx);
}

// Mirrors layout: with margin 4, a child needing 10 by 10 makes this 18 by 18.
glm::ivec2 Frame::getMinSize() { return children.back().widget->getMinSize() + 2 * margin; }

void Frame::layout() {
    ChildNode& child = children.back();
    child.offset = glm::ivec2(margin, margin);
    child.widget->onResize(currentSize - 2 * margin);
}
