#pragma once
// A pot's picture by its heat (the frame of heat / 1000, at most 3, of the
// pot temperature strip) under one child widget.
#include "gui/Layout.h"

class PotView : public Layout {
public:
    PotView(const unsigned& heat, Widget* child) : Layout(child), heat(heat) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return children.front().widget->getMinSize(); }
    // The child at (0, 0) with its minimum size.
    void layout() override;

    const unsigned& getHeat() const { return heat; }

private:
    const unsigned& heat;
};
