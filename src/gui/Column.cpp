/*
 * Both methods pass axis 1, the vertical, to the shared line code.
 */
#include "gui/Column.h"

glm::ivec2 Column::getMinSize() { return lineMinSize(1); }

void Column::layout() { layoutLine(1); }
