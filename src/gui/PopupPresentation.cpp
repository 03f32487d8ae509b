/*
 * Builds the placement rules as closures that capture only their margin or offset; the host,
 * screen and content arrive when the rule is run.
 */
#include "gui/PopupPresentation.h"

#include <algorithm>

#include "gui/Widget.h"

PopupPresentation PopupPresentation::fullscreenWithMargin(float fraction) {
    return PopupPresentation([fraction](glm::ivec2, glm::ivec2 screen, Widget*) {
        // On a screen 400 wide, a fraction of 0.25 gives a margin of 100 and a width of 200.
        const int mx = static_cast<int>(static_cast<float>(screen.x) * fraction);
        const int my = static_cast<int>(static_cast<float>(screen.y) * fraction);
        return std::make_pair(glm::ivec2(mx, my), glm::ivec2(screen.x - 2 * mx, screen.y - 2 * my));
    });
}

PopupPresentation PopupPresentation::relToHost(glm::ivec2 offset) {
    return PopupPresentation([offset](glm::ivec2 host, glm::ivec2 screen, Widget* content) {
        const glm::ivec2 size = content->getMinSize() + 2;
        glm::ivec2 position = host + offset;
        // For a box 120 wide on a 400 screen, position 350 becomes 280. The limit at 0 is applied
        // last, so an oversized box starts at the edge.
        for (int axis = 0; axis < 2; ++axis)
            position[axis] = std::max(std::min(position[axis], screen[axis] - size[axis]), 0);
        return std::make_pair(position, size);
    });
}
