#pragma once
// The small downward arrow of machine diagrams.
#include "gui/Widget.h"

class DownArrow : public Widget {
public:
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {12, 14}; }
};
