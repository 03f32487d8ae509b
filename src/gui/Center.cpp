/*
 * Centres the last child: 100 around 40 gives offset 30, 40 around 100 gives -30.
 */
#include "gui/Center.h"

glm::ivec2 Center::getMinSize() { return children.back().widget->getMinSize(); }

void Center::layout() {
    ChildNode& child = children.back();
    glm::ivec2 min = child.widget->getMinSize();
    child.offset = (currentSize - min) / 2;
    child.widget->onResize(min);
}
