#pragma once
// One child at its minimum size in the middle; a child larger than the
// centre reaches outside it and is clipped.
#include "gui/Layout.h"

class Center : public Layout {
public:
    explicit Center(Widget* child) : Layout(child) {}

    glm::ivec2 getMinSize() override;
    void layout() override;
};
