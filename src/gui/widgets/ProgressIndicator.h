/*
 * Paints the empty arrow, then lays the filled columns over it from the picture 8 pixels further
 * down the same material. Both numbers belong to the caller, and the widget keeps references to
 * them.
 */
#pragma once
// A process's progress: a 10 × 8 arrow filled column by column to
// value × 10 / total (both read every frame), with "value/total" as tool tip.
#include <algorithm>
#include <type_traits>

#include "core/Format.h"
#include "gui/ToolTip.h"
#include "gui/Widget.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

template <typename T>
class ProgressIndicator : public Widget {
public:
    ProgressIndicator(const T& value, const T& total) : value(value), total(total) {}

    glm::ivec2 getMinSize() override { return {10, 8}; }
    void draw(GuiPainter& ctx) override {
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawMaterial(Material::progress, 0, 0, 10, 8, 0, 0, 10, 8);
        // Multiplying first keeps the share in integer types: 3 of 20 gives 30 / 20 = 1 column per
        // 10, and 15 of 20 gives 7. An integer total must not be zero.
        T filled = static_cast<T>(value * 10 / total);
        if constexpr (std::is_signed_v<T>) filled = std::max(filled, T(0));
        const int n = static_cast<int>(std::min(filled, T(10)));
        ctx.drawMaterial(Material::progress, 0, 8, n, 8, 0, 0, n, 8);
        if (isMouseInside()) ctx.createToolTip().addLine(formatString("$+/$+", value, total));
    }

    const T& getValue() const { return value; }
    const T& getTotal() const { return total; }

private:
    // Both referenced variables must outlive the widget.
    const T& value;
    const T& total;
};
