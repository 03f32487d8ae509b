#include "core/WindowHost.h"

#include <chrono>
#include <thread>

#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "screens/Display.h"

bool WindowHost::pollEvent(SDL_Event& event) { return sdl::pollEvent(event); }

uint64_t WindowHost::getTicks() { return sdl::getTicks(); }

void WindowHost::maximizeWindow() { context.maximizeWindow(); }

void WindowHost::requestScreenshot() { context.requestScreenshot(); }

void WindowHost::drawFrame(uint32_t untilUpdate) {
    if (context.drawFrame() || GraphicsContext::getPendingSubmissions() != 0) return;
    if (Display::navStack.empty() || Display::getCurrent()->needsFrame()) {
        context.awaitFrameSlot(uint64_t{untilUpdate} * 1000000);
        return;
    }
    // Nothing new to show and nothing posted to run (the loading screen between two steps of its
    // bar): the pass leaves the core to the work the screen waits for until the next update.
    std::this_thread::sleep_for(std::chrono::milliseconds(KelmorvaneClient::updateStep));
}
