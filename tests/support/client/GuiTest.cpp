/*
 * Runs widgets against a clock, keyboard and mouse that the test sets by hand, with sound going to
 * a null driver. The font, materials and sounds live in statics and are loaded once per suite,
 * while SetUp hooks up the input sources for each test and TearDown unhooks them and resets the
 * widgets' static state. A test changes now, held or mouse, drives a widget through drawRoot or
 * clickAt, and then looks at the recorder or counts sounds with playing.
 */
#include "support/client/GuiTest.h"

#include <AL/al.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "core/Sound.h"
#include "gui/Widget.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/AudioManager.h"
#include "render/AudioSource.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/AssetFixture.h"

namespace testutil {

// The input sources are plain functions with no object to refer to, so the state they read is
// static. SetUp resets held and mouse, but the time carries over from one test to the next.
uint64_t GuiTest::now = 100000;
std::set<SDL_Scancode> GuiTest::held;
glm::ivec2 GuiTest::mouse{-4, -4};

namespace {

// Lowest byte first, as WAV headers require: 8000 is 0x1F40 and becomes 40 1F 00 00.
std::string le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Three seconds of 8-bit mono silence: long enough to still play when counted.
std::string silentWav() {
    const uint32_t rate = 8000, samples = 3 * rate;
    // Format 1 is PCM, with one channel. At one byte per sample, the byte rate equals the sample
    // rate and the block size is 1.
    std::string fmt =
        std::string("fmt ") + le32(16) + std::string{1, 0, 1, 0} + le32(rate) + le32(rate) + std::string{1, 0, 8, 0};
    // 8-bit WAV samples are unsigned, so silence is 0x80; zeros would be the lowest level.
    std::string data = "data" + le32(samples) + std::string(samples, '\x80');
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the format chunk and 24008 for the
    // data chunk, 24036 in all.
    return "RIFF" + le32(static_cast<uint32_t>(4 + fmt.size() + data.size())) + "WAVE" + fmt + data;
}

// Again for every suite: a suite run before in the same process may have loaded another font or
// images into the same statics.
void loadFont() {
    AssetFixture files;
    files.text("fonts/gen/gen.def", "glyphHeight 7\nsheet s\n"
                                    "range 20..7E at 0,0 width=3\n"
                                    "range 69..69 at 290,0 width=1\n"
                                    "range 6D..6D at 291,0 width=5\n"
                                    "range E9..E9 at 296,0 width=4\n"
                                    "range 20AC..20AC at 300,0 width=4\n"
                                    "range 25CF..25CF at 304,0 width=2\n"
                                    "range FFFD..FFFD at 306,0 width=4\n"
                                    // Thirteen emoji, then three neighbours of theirs that are none.
                                    "range 2600..2601 at 320,0 width=3\n"
                                    "range 27BF..27BF at 326,0 width=3\n"
                                    "range FE00..FE00 at 329,0 width=3\n"
                                    "range 1F1E6..1F1E6 at 332,0 width=3\n"
                                    "range 1F300..1F300 at 335,0 width=3\n"
                                    "range 1F600..1F602 at 338,0 width=3\n"
                                    "range 1F64F..1F64F at 347,0 width=3\n"
                                    "range 1F680..1F680 at 350,0 width=3\n"
                                    "range 1F6FF..1F6FF at 353,0 width=3\n"
                                    "range 1FAFF..1FAFF at 356,0 width=3\n"
                                    "range 2B50..2B50 at 359,0 width=3\n"
                                    "range 25FF..25FF at 362,0 width=3\n"
                                    "range 1F650..1F650 at 365,0 width=3\n");
    // The first range fills 95 glyphs of 3 pixels, up to x = 285, before the next starts at 290.
    // The last one ends at 368, inside the sheet.
    files.png("fonts/gen/s.png", 370, 7);
    std::atomic<uint32_t> progress{0};
    std::string error = Font::generic.load("gen", progress);
    if (!error.empty()) ADD_FAILURE() << error;
    // These materials get pixels directly, not from files. Their sizes matter to the recorder,
    // which multiplies texture coordinates by them.
    Material::white.setPixels(1, 1, {255, 255, 255, 255});
    Material::cursor.setPixels(6, 8, std::vector<uint8_t>(6 * 8 * 4, 255));
    Material::textCursor.setPixels(5, 9, std::vector<uint8_t>(5 * 9 * 4, 255));
    Material::exitIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
}

bool keyHeld(SDL_Scancode key) { return GuiTest::held.count(key) != 0; }
uint64_t clock() { return GuiTest::now; }
void guiTestMousePosition(int& x, int& y) {
    x = GuiTest::mouse.x;
    y = GuiTest::mouse.y;
}

} // namespace

void GuiTest::SetUpTestSuite() {
    loadFont();
    // Must precede the audio set-up, since OpenAL Soft reads the variable when it starts. The null
    // driver needs no sound hardware.
    setenv("ALSOFT_DRIVERS", "null", 1);
    AudioManager::init();
    AssetFixture files;
    for (Sound* sound :
         {&Sound::buttonClick, &Sound::select, &Sound::switchFlip, &Sound::pageFlip, &Sound::itemClick, &Sound::accepted,
          &Sound::rain}) {
        files.text("sounds/" + sound->getName() + ".wav", silentWav());
        sound->load();
    }
}

void GuiTest::TearDownTestSuite() {
    silence();
    AudioManager::shutdown();
}

void GuiTest::SetUp() {
    platform::setMillisSource(clock);
    sdl::setKeyHeldSource(keyHeld);
    sdl::setMousePositionSource(guiTestMousePosition);
    held.clear();
    mouse = {-4, -4};
    // Sounds last three seconds, so one started by the previous test could still be counted by
    // playing.
    silence();
}

void GuiTest::TearDown() {
    Widget::closeAllPopups();
    Widget::doPostUpdateCleanup();
    // These statics outlive the test, and could otherwise point the next one at a widget that no
    // longer exists.
    Widget::focused = nullptr;
    Widget::dragged = nullptr;
    Widget::isRequestingMousePosUpdate = false;
    Widget::wheelTaken = false;
    Widget::currentCursor = nullptr;
    sdl::setKeyHeldSource(nullptr);
    sdl::setMousePositionSource(nullptr);
    platform::setMillisSource(nullptr);
}

void GuiTest::followMouse(const SDL_Event& event) {
    // Lets the polled mouse position agree with the motion events a test sends; other events leave
    // it alone.
    if (sdl::isMouseMotionEvent(event)) sdl::getMouseMotionPosition(event, mouse.x, mouse.y);
}

void GuiTest::beginFrame(int width, int height) {
    recorder.clear();
    painter.begin(width, height);
}

void GuiTest::drawRoot(Widget& widget, glm::ivec2 size) {
    // The size is set before drawing so that the widget lays itself out for the same area the
    // painter covers.
    widget.onResize(size);
    beginFrame(size.x, size.y);
    widget.draw(painter);
}

void GuiTest::clickAt(Widget& widget, glm::ivec2 at) {
    // The button calls carry no position, so the move has to come first. The static mouse position
    // is not set here.
    widget.onMouseMoved(at);
    widget.onMouseDown(1);
    widget.onMouseUp(1);
}

// Gives these icons a size for tests that draw them, as loadFont leaves them out.
void GuiTest::sizeChannelIcons() {
    for (Material* icon : {&Material::redChannel, &Material::greenChannel, &Material::blueChannel,
                           &Material::magentaChannel, &Material::none})
        icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
}

int GuiTest::playing(const Sound& sound) {
    int count = 0;
    for (const AudioSource& source : AudioSource::getPool()) {
        ALint buffer = 0;
        alGetSourcei(source.getSource(), AL_BUFFER, &buffer);
        // A source that has finished keeps its buffer attached, so the buffer alone does not prove
        // that the sound is playing. Two overlapping plays of one sound count as 2.
        if (source.isPlaying() && static_cast<uint32_t>(buffer) == sound.getBuffer()) ++count;
    }
    return count;
}

void GuiTest::silence() {
    for (const AudioSource& source : AudioSource::getPool()) alSourceStop(source.getSource());
}

} // namespace testutil
