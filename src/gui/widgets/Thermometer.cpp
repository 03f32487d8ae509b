/*
 * Draws a black frame with a faded column inside, then fills the column from the bottom in
 * proportion to the temperature.
 */
#include "gui/widgets/Thermometer.h"

#include "core/Format.h"
#include "core/NumberFormat.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "render/GuiPainter.h"

void Thermometer::draw(GuiPainter& ctx) {
    const int h = currentSize.y;
    GuiPainter::color = glm::vec4(0, 0, 0, 1);
    ctx.drawRect(0, 0, 7, h);
    GuiPainter::color = Color::faded;
    ctx.drawRect(1, 1, 5, h - 2);
    // Multiplying first keeps the fraction: at height 100, 2500 of 5000 fills 98 * 2500 / 5000 =
    // 49 pixels. The maximum must not be zero.
    const int fill = (h - 2) * temperature / maximum;
    GuiPainter::color = Color::temperature;
    ctx.drawRect(1, h - 1 - fill, 5, fill);
    if (isMouseInside())
        ctx.createToolTip().addLine(
            formatString("$+/$+", formatTemperature(temperature), formatTemperature(maximum)));
}
