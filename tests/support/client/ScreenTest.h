#pragma once
// The base of screen tests: a GUI test with an empty screen stack and a log
// file of its own, that draws the current screen into the recorder and
// clicks on the texts it drew.
#include <string>

#include "platform/Sdl.h"
#include "support/TestUtil.h"
#include "support/client/GuiTest.h"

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
    bool drew(const std::string& text) const;
    std::string logText() const { return readFile(logPath); }

    TempDir logDir;
    std::string logPath = logDir.file("screens.log");
};

} // namespace testutil
