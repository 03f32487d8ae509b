#pragma once
// The fuel of a fire: an unlit flame with its lowest rows lit in proportion
// to the remaining fuel against the total (both read every frame), burning
// down from the top, and "remaining/total" as tool tip.
#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "gui/ToolTip.h"
#include "gui/Widget.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

template <typename T>
class FlameStatusIndicator : public Widget {
public:
    FlameStatusIndicator(const T& remaining, const T& total) : remaining(remaining), total(total) {}

    // Equal values give their own value: a full flame, and none for 0 of 0.
    double getFuelProportion() const {
        if (remaining == total) return static_cast<double>(remaining);
        return static_cast<double>(remaining) / static_cast<double>(total);
    }

    glm::ivec2 getMinSize() override { return {8, 12}; }
    void draw(GuiPainter& ctx) override {
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawMaterial(Material::flameStatus, 0, 12, 8, 12, 0, 0, 8, 12);
        const double rows = getFuelProportion() * 12;
        const int n = std::isfinite(rows) ? static_cast<int>(std::clamp(rows, 0.0, 12.0)) : 0;
        ctx.drawMaterial(Material::flameStatus, 0, 12 - n, 8, n, 0, 12 - n, 8, n);
        if (isMouseInside()) ctx.createToolTip().addLine(formatString("$+/$+", remaining, total));
    }

    const T& getRemaining() const { return remaining; }
    const T& getTotal() const { return total; }

private:
    const T& remaining;
    const T& total;
};
