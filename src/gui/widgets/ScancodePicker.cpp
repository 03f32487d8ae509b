/*
 * Looks the binding up by action name at each draw, so the box shows a changed key without being
 * told. A released key is translated from keycode to scancode before it is stored, as bindings are
 * kept by scancode.
 */
#include "gui/widgets/ScancodePicker.h"

#include <optional>

#include "core/Settings.h"
#include "platform/Sdl.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"

std::string ScancodePicker::getShownName() const {
    std::optional<KeyActionMap::Scancode> scancode = settings.keyBindings.getScancodeForAction(actionName);
    return scancode ? sdl::getKeyNameOfScancode(*scancode) : std::string();
}

void ScancodePicker::draw(GuiPainter& ctx) {
    // Focus wins over hover; the three states lie 12 pixels apart in the material.
    const int row = isFocused() ? 24 : isMouseInside() ? 12 : 0;
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(Material::scancodePicker, 0, row, 64, 12, 0, 0, 64, 12);
    const std::string name = getShownName();
    ctx.drawText(Font::generic, (currentSize.x - TextLayout::measure(Font::generic, name).x) / 2, 2, name);
}

void ScancodePicker::onKeyUp(uint32_t keycode) {
    if (keycode != KeyEscape) {
        settings.keyBindings.setActionScancode(actionName, sdl::getScancodeFromKey(keycode));
        settings.save();
    }
    // Reached for Escape too, which ends the capture without binding or saving.
    focused = nullptr;
}
