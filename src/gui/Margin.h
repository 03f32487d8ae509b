#pragma once
// One child inset by fixed margins (GUI pixels): top, right, bottom, left.
#include "gui/Layout.h"

template <int Top, int Right, int Bottom, int Left>
class Margin : public Layout {
public:
    explicit Margin(Widget* child) : Layout(child) {}

    glm::ivec2 getMinSize() override {
        return children.back().widget->getMinSize() + glm::ivec2(Left + Right, Top + Bottom);
    }
    void layout() override {
        ChildNode& child = children.back();
        child.offset = glm::ivec2(Left, Top);
        child.widget->onResize(currentSize - glm::ivec2(Left + Right, Top + Bottom));
    }
};
