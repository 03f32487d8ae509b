#pragma once
// The small box of coloured text lines shown next to the mouse for the widget
// under it. A widget fills the frame's tool tip while it draws; the screen
// draws it after everything else.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

class GuiPainter;

class ToolTip {
public:
    struct Line {
        glm::vec4 color;
        std::string text; // may hold colour codes
    };

    // One line per piece of the text between line breaks.
    void addLine(glm::vec4 color, const std::string& text);
    // In the faded colour.
    void addLine(const std::string& text);

    glm::ivec2 getSize() const;
    // Top-left corner at (x, y); nothing without lines.
    void draw(GuiPainter& ctx, int x, int y) const;

    const std::vector<Line>& getLines() const { return lines; }

private:
    std::vector<Line> lines;
};
