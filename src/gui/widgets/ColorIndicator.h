#pragma once
// An icon drawn tinted with a caller's colour (alpha included), read every
// frame: a machine's colour beside its colour selector.
#include "core/RGBABytes.h"
#include "gui/Widget.h"

class Material;

class ColorIndicator : public Widget {
public:
    // The colour must outlive the indicator.
    ColorIndicator(Material& icon, const RGBABytes& color) : icon(icon), color(&color) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;

private:
    Material& icon;
    const RGBABytes* color;
};
