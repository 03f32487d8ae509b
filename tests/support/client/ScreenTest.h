#pragma once
// The base of screen tests: a GUI test with an empty screen stack and a log
// file of its own, that draws the current screen into the recorder and
// clicks on the texts it drew.
#include <string>

#include "platform/Sdl.h"
#include "support/TestUtil.h"
#include "support/client/GuiTest.h"

class Material;

namespace testutil {

class ScreenTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws the current screen, a widget screen, as its draw would: the
    // background and the widget layer, in a fresh pass of the given GUI size.
    void drawCurrent(int width = 320, int height = 200);
    // The event to the current screen, as the client loop delivers it.
    void send(SDL_Event event);
    // Moves the mouse onto the middle of the first run of the text drawn in
    // the last frame and clicks the left button; false when it was not drawn.
    bool clickText(const std::string& text);
    // The same with another button (3: the right one).
    bool clickText(const std::string& text, uint8_t button);
    // Moves the mouse to the GUI pixel and clicks the button there.
    void clickAt(glm::ivec2 at, uint8_t button = 1);
    // Clicks the middle of the first place the material was drawn in the
    // last frame; false when it was not drawn.
    bool clickMaterial(const Material& material);
    // Typed text and a key press and release, as the platform delivers them.
    void type(const std::string& text);
    void pressKey(SDL_Scancode scancode, SDL_Keycode key);
    bool drew(const std::string& text) const;
    std::string logText() const { return readFile(logPath); }

    TempDir logDir;
    std::string logPath = logDir.file("screens.log");
};

} // namespace testutil
