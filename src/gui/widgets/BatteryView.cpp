/*
 * Draws the gauge in layers, each over the last: tip, casing, dark inside, fill and glow.
 */
#include "gui/widgets/BatteryView.h"

#include <algorithm>

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "render/GuiPainter.h"

void BatteryView::draw(GuiPainter& ctx) {
    const int w = width, h = capacity / energyPerPixel;
    int c = charge / energyPerPixel;
    if (isMouseInside()) ctx.createToolTip().addLine(formatString("$+/$+ J", charge, capacity));
    GuiPainter::color = charge == capacity ? Color::batteryTipCharged : Color::batteryTip;
    ctx.drawRect(w / 3, 0, w - 2 * w / 3, 1);
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawRect(0, 1, w, h - 1);
    GuiPainter::color = glm::vec4(0, 0, 0, 1);
    ctx.drawRect(1, 2, w - 2, h - 3);
    // A full fill would cover the tip in row 0, so it gives up one row: with h = 10, c drops from
    // 10 to 9 and fills rows 1 to 9.
    if (c == h) --c;
    GuiPainter::color = Color::batteryCharge;
    ctx.drawRect(0, h - c, w, c);
    // Keeps a one-pixel rim of fill around the glow. With h = 10 and c = 9 it is 7 high, in rows 2
    // to 8; a fill of one row gets none.
    const int glow = std::min(h - 3, c - 1);
    if (glow >= 1) {
        GuiPainter::color = Color::batterySubglow;
        ctx.drawRect(1, h - glow - 1, w - 2, glow);
    }
}
