#pragma once
// A widget that owns an ordered list of children, places them inside itself
// and passes the tree's mouse events, wheel, tab order and drawing on to them.
// Children are given to the constructor: widget pointers, vectors or lists of
// widget pointers, and WithProportion<N> markers that give the next argument
// a stretch weight along the layout's main axis.
#include <list>
#include <vector>

#include "gui/Widget.h"

class Layout : public Widget {
public:
    // The next argument takes N parts of the free space.
    template <int N>
    struct WithProportion {};

    struct ChildNode {
        glm::ivec2 offset{0, 0}; // top-left corner in the layout's frame
        int proportion = 0;      // 0: the child keeps its minimum size
        Widget* widget;          // owned, never null
    };

    template <typename... Args>
    explicit Layout(Args... args) {
        addChildren(std::move(args)...);
    }
    // Deletes the children in order.
    ~Layout() override;

    // Stores the size, then lays the children out.
    void onResize(glm::ivec2 newSize) override;
    // Each child in its own clipped viewport, later ones over earlier ones.
    void draw(GuiPainter& ctx) override;
    // Every child is told, relative to its own corner.
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    // Every child is told; the layout takes the focus itself when the press
    // hit none of them.
    void onMouseDown(uint8_t button) override;
    void onScroll(int amount) override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;
    void forEachChild(const std::function<void(Widget&)>& visit) override;
    // Places the children: their offsets and sizes.
    virtual void layout() = 0;
    // A row or column given at least its minimum size then lays no child out
    // smaller than the child's own minimum: a proportional child whose share
    // falls short keeps its minimum and the others share what is left.
    Layout* keepingMinimums() {
        keepsMinimums = true;
        return this;
    }

protected:
    template <typename... Args>
    void addChildren(Args... args) {
        (addChild(std::move(args)), ...);
    }
    // Draws one child at its offset, clipped to its rectangle.
    void drawChild(GuiPainter& ctx, const ChildNode& child);
    // The line layouts of rows (axis 0) and columns (axis 1): children one
    // after another along the axis, the free length shared by proportion.
    glm::ivec2 lineMinSize(int axis);
    void layoutLine(int axis);

    std::vector<ChildNode> children;
    int nextProportion = 0;
    bool keepsMinimums = false;

private:
    void addChild(Widget* widget);
    template <int N>
    void addChild(WithProportion<N>) {
        nextProportion = N;
    }
    template <typename T>
    void addChild(std::vector<T*> widgets) {
        for (T* widget : widgets) children.push_back({{0, 0}, nextProportion, widget});
        nextProportion = 0;
    }
    template <typename T>
    void addChild(std::list<T*> widgets) {
        for (T* widget : widgets) children.push_back({{0, 0}, nextProportion, widget});
        nextProportion = 0;
    }
};
