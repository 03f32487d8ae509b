/*
 * Narrows window events down to first presses and releases of bound keys and passes their actions
 * to the manager; everything else is dropped.
 */
#include "screens/KeyboardInput.h"

#include <optional>
#include <string>

#include "core/Settings.h"
#include "screens/InputManager.h"

void KeyboardInput::onEvent(InputManager& manager, SDL_Event& event) {
    const bool down = sdl::isKeyDownEvent(event);
    if (!down && !sdl::isKeyUpEvent(event)) return;
    if (sdl::isKeyRepeat(event)) return;
    // Looked up for every event, so a changed binding applies from the next key event.
    std::optional<std::string> action = settings.keyBindings.getActionForScancode(sdl::getScancode(event));
    if (!action) return;
    if (down) manager.onActionStarts(*action);
    else manager.onActionEnds(*action);
}
