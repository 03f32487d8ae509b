#pragma once
// A plain coloured rectangle of a fixed minimum size: background, spacer (in
// colour (0, 0, 0, 0)) or, with a proportion, a stretching gap.
#include <glm/vec4.hpp>

#include "gui/Widget.h"

class Panel : public Widget {
public:
    Panel(glm::ivec2 minSize, glm::vec4 color) : minSize(minSize), color(color) {}

    // The white image stretched over the panel, tinted by the colour.
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return minSize; }

private:
    glm::ivec2 minSize;
    glm::vec4 color;
};
