/*
 * Stacks three panels of heights 2, 1 and 2.
 */
#include "gui/HorizontalSeparator.h"

#include "gui/Color.h"
#include "gui/Panel.h"

HorizontalSeparator::HorizontalSeparator()
    : Column(new Panel({1, 2}, glm::vec4(0)), new Panel({1, 1}, Color::faded), new Panel({1, 2}, glm::vec4(0))) {}
