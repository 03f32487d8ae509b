#pragma once
// A material drawn at its own size in a tint (opaque white unless changed).
#include <glm/vec4.hpp>

#include "gui/Widget.h"

class IconLabel : public Widget {
public:
    explicit IconLabel(Material& icon) : icon(&icon) {}
    IconLabel* withColor(glm::vec4 tint);
    void draw(GuiPainter& ctx) override;
    // The material's size.
    glm::ivec2 getMinSize() override;
    Material& getIcon() const { return *icon; }

private:
    Material* icon;
    glm::vec4 tint{1, 1, 1, 1};
};
