#pragma once
// The base of widget tests. It gives the generic font known glyph widths
// (height 7; printable ASCII 3 wide except 'i' 1 and 'm' 5; U+00E9 and U+20AC
// 4 wide; the mask dot U+25CF 2 wide; 13 emoji 3 wide: U+2600, U+2601,
// U+27BF, U+FE00, U+1F1E6, U+1F300, U+1F600 to U+1F602, U+1F64F, U+1F680,
// U+1F6FF and U+1FAFF, and U+2B50, U+25FF and U+1F650, which are none), gives the white material and the
// cursor and icon images a size, and drives the project clock, the
// keyboard state and the mouse position from the test. Sounds play on OpenAL's null device, so a
// test can count which ones started. The toolkit's statics are reset after
// every test.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include <SDL_events.h>
#include <SDL_scancode.h>

#include "render/GuiPainter.h"
#include "support/client/GuiRecorder.h"

class Sound;
class Widget;

namespace testutil {

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts a GUI pass of the given size on an empty recording.
    void beginFrame(int width = 320, int height = 200);
    // Lays the widget out at the size, then draws it as a root in a fresh pass.
    void drawRoot(Widget& widget, glm::ivec2 size);
    // A press and a release of the left button at the position, sent to the widget as a root.
    static void clickAt(Widget& widget, glm::ivec2 at);
    // Gives the data channels' icons and the none icon a size, 8 by 8.
    static void sizeChannelIcons();

    static void advanceClock(uint64_t milliseconds) { now += milliseconds; }
    static void hold(SDL_Scancode key) { held.insert(key); }
    static void release(SDL_Scancode key) { held.erase(key); }
    // A mouse motion event moves the mouse, as SDL's own state follows the
    // events; other events leave it.
    static void followMouse(const SDL_Event& event);

    // Pooled sources playing the sound since the last silence().
    static int playing(const Sound& sound);
    // Stops every pooled source.
    static void silence();

    GuiRecorder recorder;
    GuiPainter painter{recorder};

public:
    // The clock's time, the keys held and the mouse position (window
    // coordinates; off the window at the start), as the platform sources read them.
    static uint64_t now;
    static std::set<SDL_Scancode> held;
    static glm::ivec2 mouse;
};

} // namespace testutil
