#include "screens/MessageDisplay.h"

#include <sstream>

#include "render/GraphicsContext.h"

MessageDisplay::MessageDisplay(const Material& icon, std::string title, std::string text)
    : icon(icon), title(std::move(title)) {
    // As a line-reading stream splits: a final line feed adds no empty line.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
}

void MessageDisplay::onEvent(SDL_Event& event) {
    // No key but F11 (full screen) does anything here; the window's close
    // button still ends the game.
    if (sdl::isKeyDownEvent(event) && sdl::getKeycode(event) != SDLK_F11) return;
    Display::onEvent(event);
}

void MessageDisplay::close() { Display::navPop(); }

void MessageDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}
