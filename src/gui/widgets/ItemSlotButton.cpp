/*
 * Adds a click action to a slot whose stack is copied into the function that supplies it.
 */
#include "gui/widgets/ItemSlotButton.h"

#include "platform/Sdl.h"

ItemSlotButton::ItemSlotButton(const ItemStack& stack, std::function<void()> action)
    : StaticItemSlot([stack] { return stack; }), action(std::move(action)) {}

void ItemSlotButton::onMouseUp(uint8_t button) {
    bool ctrl = sdl::isKeyHeld(SDL_SCANCODE_LCTRL) || sdl::isKeyHeld(SDL_SCANCODE_RCTRL);
    // Decided before the base handler runs, so nothing it changes can affect the choice.
    bool run = button == 1 && isMouseInside() && !ctrl;
    StaticItemSlot::onMouseUp(button);
    if (run) action();
}
