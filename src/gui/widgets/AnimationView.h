#pragma once
// A playing animation: its current frame at (0, 0) in opaque white.
#include "gui/Widget.h"

class Animation;

class AnimationView : public Widget {
public:
    explicit AnimationView(Animation& animation) : animation(animation) {}
    void draw(GuiPainter& ctx) override;
    // The current frame's size; 0 × 0 while the animation has no frame.
    glm::ivec2 getMinSize() override;

private:
    Animation& animation;
};
