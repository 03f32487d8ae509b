#pragma once
// The base of widgets made of an inner widget tree: one child that covers
// the whole widget. Derived classes build the tree in their constructor and
// add their own fields and handlers around it.
#include "gui/Layout.h"

class CompoundWidget : public Layout {
public:
    explicit CompoundWidget(Widget* root) : Layout(root) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void layout() override;

protected:
    // Without a child: the derived constructor adds exactly one with addChildren.
    CompoundWidget() = default;
};
