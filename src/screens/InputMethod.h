#pragma once
// A source of input actions: turns some of the window's events into action
// starts and ends on the manager.
#include "platform/Sdl.h"

class InputManager;

class InputMethod {
public:
    virtual ~InputMethod() = default;
    virtual void onEvent(InputManager& manager, SDL_Event& event) = 0;
};
