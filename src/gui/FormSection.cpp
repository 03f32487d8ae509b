/*
 * Fills a rectangle 2 pixels inside the widget's edges, sets the shared paint colour back to
 * white, then draws the content.
 */
#include "gui/FormSection.h"

#include "gui/Color.h"
#include "gui/Margin.h"
#include "render/GuiPainter.h"

FormSection::FormSection(Widget* content) : CompoundWidget(new Margin<4, 4, 4, 4>(content)) {}

void FormSection::draw(GuiPainter& ctx) {
    GuiPainter::color = Color::sectionBackground;
    ctx.drawRect(2, 2, currentSize.x - 4, currentSize.y - 4);
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    CompoundWidget::draw(ctx);
}
