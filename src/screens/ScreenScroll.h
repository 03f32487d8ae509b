#pragma once
// The scrolling of a screen whose tree needs more room than the GUI has (a
// window too small even at the smallest GUI scale): the tree is laid out at
// its minimum size and moved by an offset, so that every control can be
// brought into the window instead of lying cut off beyond its edge. A tree
// taller than the GUI gets a 4-pixel bar at the right edge, one wider a bar
// at the bottom edge; each bar is dragged, and the wheel scrolls the screen
// up and down when no scroll panel under the pointer took the turn.
#include <cstdint>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

class GuiPainter;
class Widget;

class ScreenScroll {
public:
    static constexpr int BarWidth = 4;
    static constexpr int WheelStep = 12;

    // Lays the tree out for a GUI of the size: at the GUI's size less the
    // bars' room, or at the tree's minimum size where that is larger. The
    // offset is kept within what the tree overflows by.
    void layout(Widget& root, glm::ivec2 guiSize);
    // A position on the GUI as a position in the tree's frame.
    glm::ivec2 toTree(glm::ivec2 gui) const { return gui + offset; }
    // The tree moved by the offset and clipped to the room left by the bars, then the bars.
    void draw(GuiPainter& ctx, Widget& root);

    // A press at the GUI position: true when it starts dragging a bar, and
    // the tree should not see it.
    bool press(glm::ivec2 gui, uint8_t button);
    // The pointer at the GUI position: a dragged bar follows it.
    void move(glm::ivec2 gui);
    // A release: true when it ended a drag.
    bool release(uint8_t button);
    // A wheel turn (positive away from the user) scrolls up, when the tree is taller than the GUI.
    void wheel(int amount);
    // Back to the top-left corner, for a new tree.
    void reset();

    glm::ivec2 getOffset() const { return offset; }
    // How far the tree reaches past the GUI, across and down (0 where it fits).
    glm::ivec2 getOverflow() const { return glm::max(treeSize - room, glm::ivec2(0)); }

private:
    void clamp();

    glm::ivec2 offset{0, 0};
    glm::ivec2 treeSize{0, 0};
    // The GUI less the bars' room, where the tree shows.
    glm::ivec2 room{0, 0};
    // The axis of the bar being dragged (0 across, 1 down), -1 for none.
    int dragAxis = -1;
    int dragStart = 0;
    int dragStartOffset = 0;
};
