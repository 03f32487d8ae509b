/*
 * Runs the shared line layout along axis 0, the horizontal one.
 */
#include "gui/Row.h"

glm::ivec2 Row::getMinSize() { return lineMinSize(0); }

void Row::layout() { layoutLine(0); }
