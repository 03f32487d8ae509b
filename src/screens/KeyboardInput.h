#pragma once
// Keys to actions through the settings' key bindings: a bound key's press
// starts its action (auto-repeats do not), its release ends it.
#include "screens/InputMethod.h"

class KeyboardInput : public InputMethod {
public:
    void onEvent(InputManager& manager, SDL_Event& event) override;
};
