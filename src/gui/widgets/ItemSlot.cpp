/*
 * Connects a slot to its controller in both directions. The stack is fetched through a function
 * whenever it is needed, so the slot keeps no copy, while clicks are passed on with the group and
 * slot number. The controller is held as a plain pointer and must outlive the slot.
 */
#include "gui/widgets/ItemSlot.h"

#include <algorithm>

#include "controllers/InventoryController.h"
#include "core/Sound.h"
#include "gui/Color.h"
#include "items/IEquipment.h"
#include "platform/Sdl.h"

namespace item_slot {

bool itemSlotCtrlHeld() {
    return sdl::isKeyHeld(SDL_SCANCODE_LCTRL) || sdl::isKeyHeld(SDL_SCANCODE_RCTRL);
}

bool itemSlotShiftHeld() {
    return sdl::isKeyHeld(SDL_SCANCODE_LSHIFT) || sdl::isKeyHeld(SDL_SCANCODE_RSHIFT);
}

} // namespace item_slot

ItemSlot::ItemSlot(InventoryController* controller, std::string group, int slot)
    : StaticItemSlot([controller, group, slot] { return controller->getStack(group, slot); }), controller(controller),
      group(std::move(group)), slot(slot) {}

void ItemSlot::onMouseDown(uint8_t button) {
    StaticItemSlot::onMouseDown(button);
    // The base class has handled the press by now; Control only keeps it from the controller.
    if (item_slot::itemSlotCtrlHeld() || !isMouseInside()) return;
    if (button == 1) {
        Sound::itemClick.play();
        controller->onSlotLeftClick(group, slot, item_slot::itemSlotShiftHeld());
    } else if (button == 3) {
        Sound::itemClick.play();
        controller->onSlotRightClick(group, slot);
    }
}

glm::vec4 ItemSlot::getHighlight() {
    if (group == "player.trash") return Color::error;
    if (group == "player.equipment")
        return controller->getCursorStack().getItemAs<IEquipment>() ? Color::equipmentHighlight : glm::vec4(0.0f);
    ItemStack stack = getStack();
    glm::vec4 own = controller->getSlotHighlight(group, slot, stack);
    // Only the colour channels decide: black counts as no highlight whatever its alpha, and
    // equipment then gets its own colour.
    if (std::max({own.r, own.g, own.b}) > 0.00001f) return own;
    if (stack.getItemAs<IEquipment>()) return Color::equipmentHighlight;
    return own;
}

void ItemSlot::getExtraToolTipLines(ToolTip& tip) {
    ItemStack stack = getStack();
    controller->getExtraToolTipLines(group, slot, stack, tip);
}
