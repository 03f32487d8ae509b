#pragma once
// One line of text in one colour, in the generic font.
#include <string>

#include <glm/vec4.hpp>

#include "gui/Widget.h"

class Label : public Widget {
public:
    Label(std::string text, glm::vec4 color) : text(std::move(text)), color(color) {}

    void draw(GuiPainter& ctx) override;
    // The text's size plus 1 pixel on every side.
    glm::ivec2 getMinSize() override;

    const std::string& getText() const { return text; }
    glm::vec4 getColor() const { return color; }

private:
    std::string text;
    glm::vec4 color;
};
