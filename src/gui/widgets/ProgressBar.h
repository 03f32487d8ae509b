#pragma once
// A bar filled to the share its function returns (0 to 1, asked at every
// draw; values outside are drawn as they are).
#include <functional>

#include "gui/Widget.h"

class ProgressBar : public Widget {
public:
    explicit ProgressBar(std::function<float()> fraction) : fraction(std::move(fraction)) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {0, 4}; }

private:
    std::function<float()> fraction;
};
