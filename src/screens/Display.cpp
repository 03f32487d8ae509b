/*
 * Handles the events that screens have in common and holds the stack they live on. Escape and the
 * window's close request both go to onQuit, so a screen that overrides it changes both.
 */
#include "screens/Display.h"

#include "core/Log.h"
#include "render/GraphicsContext.h"

std::deque<std::shared_ptr<Display>> Display::navStack;

void Display::onEvent(SDL_Event& event) {
    if (sdl::isKeyDownEvent(event)) {
        SDL_Keycode key = sdl::getKeycode(event);
        if (key == SDLK_ESCAPE) onQuit();
        else if (key == SDLK_F11 && GraphicsContext::instance) GraphicsContext::instance->toggleFullscreen();
    } else if (sdl::isWindowResizedEvent(event)) {
        if (GraphicsContext::instance) GraphicsContext::instance->onResized();
    } else if (sdl::isQuitEvent(event)) {
        onQuit();
    }
}

void Display::onQuit() { endGame(); }

// The stack must not be empty.
std::shared_ptr<Display> Display::getCurrent() { return navStack.back(); }

// Needs at least two screens on the stack, because the one below is told at once that it is
// exposed.
void Display::navPop() {
    navStack.pop_back();
    navStack.back()->onExposed();
}

bool Display::isKeyDown(SDL_Scancode scancode) const { return sdl::isKeyHeld(scancode); }
