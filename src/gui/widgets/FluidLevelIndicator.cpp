/*
 * Paints the gauge back to front: frame, empty background, fluid, then scale marks last so that
 * they stay visible over the fluid.
 */
#include "gui/widgets/FluidLevelIndicator.h"

#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/Format.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

void FluidLevelIndicator::draw(GuiPainter& ctx) {
    // Division drops partial levels: 2999 ml fill 2 pixels.
    const int levels = capacity / 1000, a = amount / 1000;
    GuiPainter::color = glm::vec4(0, 0, 0, 1);
    ctx.drawRect(0, 0, 10, levels + 1);
    GuiPainter::color = Color::faded;
    ctx.drawRect(1, 1, 8, levels - 1);
    const Fluid* fluid = fluidRegistry.getFluidByName(fluidName);
    if (fluid) {
        const Material* texture = fluid->getMaterial().get();
        if (texture && texture->height() > 0) {
            const int t = texture->height();
            GuiPainter::color = glm::vec4(1, 1, 1, 1);
            // The source strip ends at a multiple of the texture height, so the pattern stays
            // anchored to the tank's bottom: t = 32 and a = 40 read rows 24 to 64.
            ctx.drawMaterial(*texture, 0, t - a % t, 8, a, 1, levels - a, 8, a);
        }
    }
    if (isMouseInside()) {
        ToolTip& tip = ctx.createToolTip();
        if (fluid) tip.addLine(glm::vec4(1, 1, 1, 1), fluid->getDisplayName());
        tip.addLine(formatString("$+/$+ ml", amount, capacity));
    }
    GuiPainter::color = glm::vec4(0, 0, 0, 1);
    for (int m = 5000; m <= capacity; m += 5000) {
        // With 20000 ml, 5000 gives width 2, 10000 width 4 and 20000 the full 9.
        const int markWidth = m == capacity ? 9 : m % 10000 == 0 ? 4 : 2;
        ctx.drawRect(1, (capacity - m) / 1000, markWidth, 1);
    }
}
