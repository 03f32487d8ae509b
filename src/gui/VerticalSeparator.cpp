/*
 * Leaves layout and drawing to Row, handing it three plain panels.
 */
#include "gui/VerticalSeparator.h"

#include "gui/Color.h"
#include "gui/Panel.h"

VerticalSeparator::VerticalSeparator()
    : Row(new Panel({2, 1}, glm::vec4(0)), new Panel({1, 1}, Color::faded), new Panel({2, 1}, glm::vec4(0))) {}
