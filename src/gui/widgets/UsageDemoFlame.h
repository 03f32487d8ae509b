#pragma once
// A flame that always burns, for the item-usage help: it burns down once per
// period of client updates and starts full again. A period of 0 (a fuel
// worth nothing) shows an unlit flame.
#include "gui/widgets/FlameStatusIndicator.h"

class UsageDemoFlame : public Widget {
public:
    explicit UsageDemoFlame(unsigned period) : period(period), flame(remaining, total) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {8, 12}; }
    void onMouseMoved(glm::ivec2 pos) override;

private:
    unsigned period;
    unsigned remaining = 0;
    unsigned total = 0;
    FlameStatusIndicator<unsigned> flame;
};
