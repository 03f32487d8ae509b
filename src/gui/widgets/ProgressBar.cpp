/*
 * Paints the background at full size, then the bar over it from the left, its width truncated to
 * whole pixels.
 */
#include "gui/widgets/ProgressBar.h"

#include "gui/Color.h"
#include "render/GuiPainter.h"

void ProgressBar::draw(GuiPainter& ctx) {
    GuiPainter::color = Color::progressBackground;
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    GuiPainter::color = Color::progressBar;
    ctx.drawRect(0, 0, static_cast<int>(static_cast<float>(currentSize.x) * fraction()), currentSize.y);
}
