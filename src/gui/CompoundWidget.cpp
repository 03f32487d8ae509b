/*
 * Gives the first child the widget's own rectangle and minimum size, setting its position before
 * the inherited drawing runs.
 */
#include "gui/CompoundWidget.h"

void CompoundWidget::draw(GuiPainter& ctx) {
    children.front().widget->absPos = absPos;
    Layout::draw(ctx);
}

glm::ivec2 CompoundWidget::getMinSize() { return children.front().widget->getMinSize(); }

void CompoundWidget::layout() {
    children.front().offset = glm::ivec2(0, 0);
    children.front().widget->onResize(currentSize);
}
