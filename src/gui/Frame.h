#pragma once
// One child on a filled background (translucent by default) that shows in a
// margin around it. There is no outline.
#include <glm/vec4.hpp>

#include "gui/Layout.h"

class Frame : public Layout {
public:
    explicit Frame(Widget* child);
    Frame(glm::vec4 color, Widget* child);

    Frame* withMargin(int margin);

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void layout() override;

private:
    int margin = 4;
    glm::vec4 backgroundColor;
};
