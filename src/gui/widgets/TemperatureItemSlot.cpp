/*
 * Adds a cell temperature to the ordinary item slot: the slot number is turned into a grid cell,
 * whose temperature is read from the controller for both the tint and the tool tip.
 */
#include "gui/widgets/TemperatureItemSlot.h"

#include <algorithm>

#include "core/NumberFormat.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "panels/NuclearReactorController.h"
#include "render/GuiPainter.h"

TemperatureItemSlot::TemperatureItemSlot(NuclearReactorController* controller, int slot)
    : ItemSlot(controller, "machine.chamber", slot), reactor(controller), slot(slot) {}

int TemperatureItemSlot::getTemperature() const {
    // Cells are numbered row by row, eight to a row: slot 19 is column 3, row 2.
    return reactor->getCellTemperature({slot % 8, slot / 8});
}

void TemperatureItemSlot::draw(GuiPainter& ctx) {
    const float t = static_cast<float>(getTemperature());
    // The tint vanishes at 300 and strengthens away from it: 150 gives half-opaque blue, 2650
    // half-opaque red, and 5000 or more full red.
    if (t > 300.0f)
        GuiPainter::color = glm::vec4(1.0f, 0.0f, 0.0f, std::min((t - 300.0f) / 4700.0f, 1.0f));
    else
        GuiPainter::color = glm::vec4(0.0f, 0.0f, 1.0f, (300.0f - t) / 300.0f);
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    // Drawn after the tint so that the slot lies on top of it.
    ItemSlot::draw(ctx);
}

void TemperatureItemSlot::getExtraToolTipLines(ToolTip& tip) {
    tip.addLine(Color::temperature, formatTemperature(getTemperature()));
    ItemSlot::getExtraToolTipLines(tip);
}

void TemperatureItemSlot::onHoveringOverEmpty(GuiPainter& ctx) {
    ctx.createToolTip().addLine(Color::temperature, formatTemperature(getTemperature()));
}
