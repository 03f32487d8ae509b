/*
 * Holds the behaviour shared by widgets that contain other widgets. Construction fills the child
 * list, and a resize stores the new size and calls the subclass's layout(), which sets the offsets
 * that drawing and mouse movement then rely on. Rows and similar line layouts delegate to
 * lineMinSize and layoutLine, which work on either axis. The list owns its widgets, so they are
 * deleted with the layout.
 */
#include "gui/Layout.h"

#include <algorithm>
#include <vector>

#include "render/GuiPainter.h"

Layout::~Layout() {
    for (ChildNode& child : children) delete child.widget;
}

void Layout::addChild(Widget* widget) {
    // The pending stretch weight is used once and reset, so a marker affects only the argument
    // right after it.
    children.push_back({{0, 0}, nextProportion, widget});
    nextProportion = 0;
}

void Layout::onResize(glm::ivec2 newSize) {
    // The base call comes first because layout() works from the stored size.
    Widget::onResize(newSize);
    layout();
}

void Layout::drawChild(GuiPainter& ctx, const ChildNode& child) {
    ctx.pushViewport();
    ctx.clipViewport(child.offset, child.widget->getCurrentSize());
    // The absolute position is read inside the child's viewport and set before drawing, so the
    // child can use it while it draws.
    child.widget->absPos = ctx.getAbsPos({0, 0});
    child.widget->draw(ctx);
    ctx.popViewport();
}

void Layout::draw(GuiPainter& ctx) {
    for (size_t i = 0; i < children.size(); ++i) drawChild(ctx, children[i]);
}

void Layout::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    for (size_t i = 0; i < children.size(); ++i) children[i].widget->onMouseMoved(pos - children[i].offset);
}

void Layout::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    for (size_t i = 0; i < children.size(); ++i) children[i].widget->onMouseUp(button);
}

void Layout::onMouseDown(uint8_t button) {
    bool hit = false;
    for (size_t i = 0; i < children.size(); ++i) {
        Widget* child = children[i].widget;
        // The hit test is made before the child handles the press, so whatever its handler changes
        // cannot affect the answer.
        if (!hit && child->isMouseInside()) hit = true;
        child->onMouseDown(button);
    }
    if (!hit) Widget::onMouseDown(button);
}

void Layout::onScroll(int amount) {
    for (size_t i = 0; i < children.size(); ++i) children[i].widget->onScroll(amount);
}

void Layout::getInternalTabOrder(std::vector<Widget*>& order) {
    for (size_t i = 0; i < children.size(); ++i) children[i].widget->getInternalTabOrder(order);
}

void Layout::forEachChild(const std::function<void(Widget&)>& visit) {
    for (ChildNode& child : children) visit(*child.widget);
}

// Minimums (30, 10) and (20, 16) along axis 0 give (50, 16): sum along the axis, maximum across
// it.
glm::ivec2 Layout::lineMinSize(int axis) {
    const int across = 1 - axis;
    glm::ivec2 size(0, 0);
    for (size_t i = 0; i < children.size(); ++i) {
        glm::ivec2 min = children[i].widget->getMinSize();
        size[axis] += min[axis];
        size[across] = std::max(size[across], min[across]);
    }
    return size;
}

void Layout::layoutLine(int axis) {
    const int length = currentSize[axis];
    std::vector<int> extents(children.size());
    // Proportional children that keep their minimum instead of their share.
    std::vector<bool> kept(children.size(), false);
    // Each repeat follows a pass that marked at least one more child as kept, and marks are not
    // withdrawn, so the loop ends. With length 100 and two children of weight 1 whose minimums are
    // 70 and 10, the first pass offers 50 each; the first child is kept at 70 and the second pass
    // gives the other 30.
    for (bool again = true; again;) {
        again = false;
        int fixedSum = 0, total = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            glm::ivec2 min = children[i].widget->getMinSize();
            if (children[i].proportion == 0 || kept[i]) fixedSum += min[axis];
            else total += children[i].proportion;
        }
        // Truncating division: with too little room both are zero or negative.
        const int share = total != 0 ? (length - fixedSum) / total : 0;
        // Hands out the pixels lost by the division: 80 free pixels over weights 1 and 2 give
        // share 26 and rest 2, so the extents are 27 and 53.
        int rest = total != 0 ? (length - fixedSum) % total : 0;
        for (size_t i = 0; i < children.size(); ++i) {
            const ChildNode& child = children[i];
            const int min = child.widget->getMinSize()[axis];
            extents[i] = min;
            if (child.proportion == 0 || kept[i]) continue;
            // The remainder goes to the proportional children in order, at most p each.
            int extra = std::min(rest, child.proportion);
            extents[i] = child.proportion * share + extra;
            rest -= extra;
            if (keepsMinimums && extents[i] < min) kept[i] = again = true;
        }
    }
    int position = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        ChildNode& child = children[i];
        glm::ivec2 offset(0, 0), size = currentSize;
        offset[axis] = position;
        size[axis] = extents[i];
        child.offset = offset;
        position += extents[i];
        child.widget->onResize(size);
    }
}
