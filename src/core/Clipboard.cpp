/*
 * Forwards each clipboard call to the SDL wrapper and keeps no state.
 */
#include "core/Clipboard.h"

#include "platform/Sdl.h"

std::string Clipboard::get() {
    return sdl::getClipboardText();
}

bool Clipboard::hasText() {
    return sdl::hasClipboardText();
}

void Clipboard::put(const std::string& text) {
    sdl::setClipboardText(text);
}
