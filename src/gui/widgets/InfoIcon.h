#pragma once
// The information icon; its text (lines split at newlines) is the tool tip.
#include <string>

#include "gui/Widget.h"

class InfoIcon : public Widget {
public:
    explicit InfoIcon(std::string text) : text(std::move(text)) {}
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {8, 8}; }

private:
    std::string text;
};
