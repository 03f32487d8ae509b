/*
 * Draws the icon and builds the tool tip anew on each hovered frame.
 */
#include "gui/widgets/InfoIcon.h"

#include <sstream>

#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

void InfoIcon::draw(GuiPainter& ctx) {
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(Material::infoIcon, 0, 0);
    if (!isMouseInside()) return;
    ToolTip& tip = ctx.createToolTip();
    std::istringstream lines(text);
    // Empty lines inside the text are kept, but a final newline adds none.
    for (std::string line; std::getline(lines, line);) tip.addLine(Color::faded, line);
}
