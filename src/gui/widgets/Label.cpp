/*
 * Measures and draws with the same font; the 2 added to the size matches the text's offset of 1.
 */
#include "gui/widgets/Label.h"

#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/TextLayout.h"

void Label::draw(GuiPainter& ctx) {
    GuiPainter::color = color;
    ctx.drawText(Font::generic, 1, 1, text);
}

glm::ivec2 Label::getMinSize() { return TextLayout::measure(Font::generic, text) + 2; }
