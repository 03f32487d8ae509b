/*
 * Turns a tree that is too large for the GUI into a movable view of it. Layout must come first: it
 * sets the room and the tree size from which drawing, dragging and clamping all work. Every change
 * of the offset is followed by a clamp, so it stays between 0 and the overflow on both axes.
 */
#include "screens/ScreenScroll.h"

#include <algorithm>

#include "gui/Color.h"
#include "gui/Widget.h"
#include "render/GuiPainter.h"

void ScreenScroll::layout(Widget& root, glm::ivec2 guiSize) {
    const glm::ivec2 need = root.getMinSize();
    // A bar takes room from the other axis, which may then overflow too.
    room = guiSize;
    // Two passes are enough for two bars. For a GUI of 200 by 100 and a tree of 198 by 120, the
    // first pass finds it too tall and leaves 196 by 100; now 198 is too wide as well, and the
    // second leaves 196 by 96.
    for (int pass = 0; pass < 2; ++pass)
        room = guiSize - glm::ivec2(need.y > room.y ? BarWidth : 0, need.x > room.x ? BarWidth : 0);
    room = glm::max(room, glm::ivec2(0));
    treeSize = glm::max(need, room);
    // The offset survives a new layout, so it is pulled back in when the overflow has shrunk.
    clamp();
    root.onResize(treeSize);
}

void ScreenScroll::clamp() { offset = glm::clamp(offset, glm::ivec2(0), getOverflow()); }

void ScreenScroll::draw(GuiPainter& ctx, Widget& root) {
    ctx.pushViewport();
    // Narrowed to the room first, so that the tree is clipped off the bars.
    ctx.clipViewport({0, 0}, room);
    ctx.clipViewport(-offset, treeSize);
    // Taken inside the shifted viewport, so the tree's absolute position includes the scrolling.
    root.absPos = ctx.getAbsPos({0, 0});
    root.draw(ctx);
    ctx.popViewport();

    const glm::ivec2 over = getOverflow();
    for (int axis = 0; axis < 2; ++axis) {
        if (over[axis] == 0) continue;
        const int length = room[axis], content = treeSize[axis];
        // The start rounds down and the length rounds up, so that the thumb ends flush with the
        // track: a room of 96, content of 120 and the full offset of 24 give 19 and 77, together
        // 96. The content is larger than the room here, so it is never zero.
        const int thumbStart = length * offset[axis] / content;
        const int thumbLength = std::max((length * length + content - 1) / content, 1);
        // The track and the thumb, across the edge of the room.
        glm::ivec2 trackAt(0, 0), trackSize(0, 0), thumbAt(0, 0), thumbSize(0, 0);
        trackAt[axis] = 0;
        // The track is 2 wide and set in by 1, which centres it under the 4 wide thumb.
        trackAt[1 - axis] = room[1 - axis] + 1;
        trackSize[axis] = length;
        trackSize[1 - axis] = 2;
        thumbAt[axis] = thumbStart;
        thumbAt[1 - axis] = room[1 - axis];
        thumbSize[axis] = thumbLength;
        thumbSize[1 - axis] = BarWidth;
        GuiPainter::color = glm::vec4(0, 0, 0, 1);
        ctx.drawRect(trackAt.x, trackAt.y, trackSize.x, trackSize.y);
        GuiPainter::color = Color::action;
        ctx.drawRect(thumbAt.x, thumbAt.y, thumbSize.x, thumbSize.y);
    }
}

bool ScreenScroll::press(glm::ivec2 gui, uint8_t button) {
    if (button != 1) return false;
    const glm::ivec2 over = getOverflow();
    for (int axis = 0; axis < 2; ++axis) {
        // The bar of this axis lies beyond the room across the other axis.
        const int across = 1 - axis;
        if (over[axis] == 0 || gui[across] < room[across] || gui[across] >= room[across] + BarWidth) continue;
        // Where both bars are shown, the corner between them belongs to neither.
        if (gui[axis] < 0 || gui[axis] >= room[axis]) continue;
        dragAxis = axis;
        dragStart = gui[axis];
        dragStartOffset = offset[axis];
        return true;
    }
    return false;
}

void ScreenScroll::move(glm::ivec2 gui) {
    if (dragAxis < 0 || room[dragAxis] <= 0) return;
    // Worked out from where the drag began, not from the last move, so rounding does not add up.
    // With a room of 96 and content of 120, 10 pixels of pointer travel scroll by 12.
    offset[dragAxis] = (gui[dragAxis] - dragStart) * treeSize[dragAxis] / room[dragAxis] + dragStartOffset;
    clamp();
}

bool ScreenScroll::release(uint8_t button) {
    // Without a drag to end, the release is reported as not taken.
    if (button != 1 || dragAxis < 0) return false;
    dragAxis = -1;
    return true;
}

void ScreenScroll::wheel(int amount) {
    // One step towards the user (-1) adds 12 to the offset; where the height fits, the clamp puts
    // it back to 0.
    offset.y -= WheelStep * amount;
    clamp();
}

void ScreenScroll::reset() {
    offset = glm::ivec2(0, 0);
    dragAxis = -1;
}
