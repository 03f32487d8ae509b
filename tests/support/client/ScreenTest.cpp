/*
 * Drives the current screen of the navigation stack: drawCurrent paints it into the recorder, and
 * the click helpers look up in that recording where a text or material was drawn, then send SDL
 * events to that place. A click by text or material therefore needs a drawing first, and a new one
 * once the screen has changed, because the recorded places stay those of the last frame.
 */
#include "support/client/ScreenTest.h"

#include <memory>

#include "core/Log.h"
#include "render/Font.h"
#include "render/TextLayout.h"
#include "screens/Display.h"
#include "screens/WidgetDisplay.h"

namespace testutil {

void ScreenTest::SetUp() {
    GuiTest::SetUp();
    // The stack is static, so a screen pushed by an earlier test would otherwise still be there.
    Display::navStack.clear();
    Log::init(logPath);
}

void ScreenTest::TearDown() {
    Display::navStack.clear();
    running = true;
    GuiTest::TearDown();
}

void ScreenTest::drawCurrent(int width, int height) {
    std::shared_ptr<Display> screen = Display::getCurrent();
    auto* widgets = dynamic_cast<WidgetDisplay*>(screen.get());
    // A failed assertion leaves only this function: the calling test runs on with the earlier
    // recording unless it checks for the failure.
    ASSERT_NE(widgets, nullptr) << "the current screen hosts no widgets";
    beginFrame(width, height);
    widgets->drawScreen(painter);
}

void ScreenTest::send(SDL_Event event) {
    followMouse(event);
    // This shared pointer keeps the screen alive through onEvent, even when the handler takes it
    // off the stack.
    std::shared_ptr<Display> screen = Display::getCurrent();
    screen->onEvent(event);
}

bool ScreenTest::drew(const std::string& text) const { return recorder.findText(Font::generic, text).has_value(); }

bool ScreenTest::clickText(const std::string& text) { return clickText(text, 1); }

bool ScreenTest::clickText(const std::string& text, uint8_t button) {
    auto found = recorder.findText(Font::generic, text);
    if (!found) return false;
    glm::ivec2 size = TextLayout::measure(Font::generic, text);
    // A text drawn at (10, 20) and measured as 30 x 8 is clicked at (25, 24).
    clickAt(found->position + size / 2, button);
    return true;
}

void ScreenTest::clickAt(glm::ivec2 at, uint8_t button) {
    // Window coordinates are four times GUI pixels.
    send(sdl::makeMouseMotionEvent(at.x * 4, at.y * 4));
    // The button events are made without a position, so the motion has to go first.
    send(sdl::makeMouseButtonEvent(true, button));
    send(sdl::makeMouseButtonEvent(false, button));
}

bool ScreenTest::clickMaterial(const Material& material) {
    for (const GuiRecorder::Rect& rect : recorder.rects) {
        // Materials are compared by address, so an equal copy is not found.
        if (rect.material != &material) continue;
        clickAt(rect.position + rect.size / 2);
        return true;
    }
    return false;
}

void ScreenTest::type(const std::string& text) { send(sdl::makeTextInputEvent(text)); }

void ScreenTest::pressKey(SDL_Scancode scancode, SDL_Keycode key) {
    send(sdl::makeKeyEvent(true, scancode, key));
    send(sdl::makeKeyEvent(false, scancode, key));
}

} // namespace testutil
