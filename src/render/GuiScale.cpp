/*
 * Picks the first scale, from largest down, at which both sides reach neededSize: 1366 x 768 gives
 * 455 x 256 at 3.
 */
#include "render/GuiScale.h"

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>

int GuiScale::forWindow(glm::ivec2 windowSize) {
    for (int scale = largest; scale > smallest; --scale)
        if (glm::all(glm::greaterThanEqual(guiSize(windowSize, scale), neededSize))) return scale;
    return smallest;
}

glm::ivec2 GuiScale::guiSize(glm::ivec2 windowSize, int scale) {
    return glm::max(windowSize, glm::ivec2(0)) / scale;
}
