/*
 * Runs the client's loop one pass at a time inside the test, while a second connection to the X
 * server plays the user. Input sent there has no effect until a pass runs: passUntil, and the
 * pointer helpers built on it, run passes themselves, whereas typeText, pressKey, typeInOneBurst
 * and holdKey only send, so the test has to run passes afterwards. Positions come in as GUI pixels
 * and are turned into window pixels by toWindow.
 */
#include "support/client/WidgetWindowTest.h"

#include <chrono>
#include <cstdlib>

#include <SDL_video.h>

#include "core/KelmorvaneClient.h"
#include "core/Settings.h"
#include "platform/Sdl.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "screens/WidgetDisplay.h"
#include "screens/WorldDisplay.h"
#include "support/WaitScale.h"
#include "support/client/ContextLoopHost.h"
// Last: it brings X11's macros. X11 names a type Font, as the engine names
// its fonts' class: there it is XlibFont.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace testutil {

WidgetWindowTest::WidgetWindowTest() = default;
WidgetWindowTest::~WidgetWindowTest() = default;

void WidgetWindowTest::SetUp() {
    FrameTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function; going on would use a
    // context that may not exist.
    if (HasFatalFailure()) return;
    settings = Settings();
    settings.sessionType = "client";
    ASSERT_EQ(Font::generic.load("generic", progress), "");
    // Item slots draw their stacks' counts in it.
    ASSERT_EQ(Font::counter.load("counter", progress), "");
    client = std::make_unique<KelmorvaneClient>();
    host = std::make_unique<ContextLoopHost>(*context);
    Display::navPush<WidgetDisplay>();
    screen = std::static_pointer_cast<WidgetDisplay>(Display::getCurrent());
    x = std::make_unique<XClient>(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    ASSERT_TRUE(x->isOpen());
    // The window can take some passes to become viewable. The condition also stores its id, with 0
    // standing for not found yet.
    ASSERT_TRUE(passUntil([&] { return (window = x->findViewableWindow(clientWindowTitle)) != 0; }));
    ASSERT_TRUE(resizeWindow(windowSize));
}

bool WidgetWindowTest::resizeWindow(glm::ivec2 size) {
    // At the screen's top-left corner, so that the pointer reaches all of it.
    SDL_SetWindowPosition(context->getWindow(), 0, 0);
    SDL_SetWindowSize(context->getWindow(), size.x, size.y);
    // The new size reaches the context only as passes run, so it is waited for rather than
    // assumed.
    return passUntil([&] { return context->getWindowWidth() == size.x && context->getWindowHeight() == size.y; });
}

glm::ivec2 WidgetWindowTest::toWindow(glm::ivec2 gui) const {
    const int scale = context->getGuiScale();
    // At scale 3, GUI pixel 10 covers window pixels 30 to 32 and gives 31; at scale 4 it covers 40
    // to 43 and gives 42.
    return gui * scale + scale / 2;
}

void WidgetWindowTest::TearDown() {
    // Commands still running on the GPU may use what is released below. The context is null when
    // the base SetUp failed early.
    if (context) context->getDevice()->waitIdle();
    afterPass = nullptr;
    x.reset();
    // Both this pointer and the stack share ownership of the screen, so both let go of it before
    // the host and the client end.
    screen.reset();
    Display::navStack.clear();
    host.reset();
    client.reset();
    settings = Settings();
    FrameTest::TearDown();
}

void WidgetWindowTest::show(Widget* root) {
    screen->setWidget(root);
}

std::shared_ptr<WorldDisplay> WidgetWindowTest::play(std::shared_ptr<World> world, std::shared_ptr<Player> player) {
    Display::navPush<WorldDisplay>(std::move(world), std::move(player));
    auto game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
    // show and layout work on this pointer, so it has to follow the screen that was pushed.
    screen = game;
    return game;
}

void WidgetWindowTest::loadMaterials(const std::vector<Material*>& materials) {
    for (Material* material : materials) material->load(progress);
}

bool WidgetWindowTest::passUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1) * testutil::waitScale();
    // The condition is tested before the first pass: one that already holds returns true with no
    // pass run. The deadline is looked at only between passes, so a pass that hangs is not cut
    // short.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client->runPass(*host);
        if (afterPass) afterPass();
    }
    return true;
}

bool WidgetWindowTest::pointTo(glm::ivec2 at) {
    x->moveMouse(window, at.x, at.y);
    glm::ivec2 now(-1, -1);
    bool there = passUntil([&] {
        // The position read here changes only once a pass has taken in the pointer's motion, so
        // the move is repeated as a question after each pass until both coordinates agree.
        sdl::getMousePosition(now.x, now.y);
        return now == at;
    });
    if (!there) ADD_FAILURE() << "the pointer is at " << now.x << ", " << now.y << ", not " << at.x << ", " << at.y;
    return there;
}

bool WidgetWindowTest::clickAt(glm::ivec2 gui, const std::function<bool()>& effect) {
    const glm::ivec2 at = toWindow(gui);
    if (!pointTo(at)) return false;
    // A pass lays the tree out under the pointer before the click.
    client->runPass(*host);
    x->click(window, at.x, at.y, Button1);
    // The effect must not hold before the click, or this returns at once without a pass that
    // handles it.
    return passUntil(effect);
}

bool WidgetWindowTest::wheelUntil(glm::ivec2 gui, const std::function<bool()>& effect) {
    const glm::ivec2 at = toWindow(gui);
    if (!pointTo(at)) return false;
    for (int step = 0; step < 100; ++step) {
        client->runPass(*host);
        // Tested before each step, so nothing is turned when the effect already shows after a
        // fresh layout.
        if (effect()) return true;
        // X's fifth button is the wheel's step towards the user.
        x->click(window, at.x, at.y, Button5);
        client->runPass(*host);
    }
    // The loop tests before turning, so the outcome of the hundredth step is still to be looked
    // at.
    return effect();
}

void WidgetWindowTest::typeText(const std::string& text) {
    x->typeText(window, text);
}

void WidgetWindowTest::pressKey(unsigned long keysym) {
    x->pressKey(window, keysym);
}

void WidgetWindowTest::typeInOneBurst(const std::vector<unsigned long>& keysyms) {
    // No pass may run between the keys, or they would be spread over several frames.
    for (unsigned long keysym : keysyms) x->pressKey(window, keysym);
    x->sync();
}

void WidgetWindowTest::holdKey(unsigned long keysym, bool held) {
    x->sendKey(window, keysym, held);
}

GuiRecorder WidgetWindowTest::layout() {
    // Draws into a recorder of its own, in GUI pixels, so places found in it can go straight to
    // clickAt.
    GuiRecorder recorder;
    GuiPainter painter(recorder);
    const glm::ivec2 size = context->getGuiSize();
    painter.begin(size.x, size.y);
    screen->drawPartial(painter);
    return recorder;
}

std::optional<glm::ivec2> WidgetWindowTest::placeOf(const GuiRecorder& drawn, const Material& material, size_t nth) {
    // The count goes down only at rectangles of this material, as && stops at the others. With nth
    // 1, the first match lowers it to 0 and the second is returned; with too few matches the
    // result is empty.
    for (const GuiRecorder::Rect& rect : drawn.rects)
        if (rect.material == &material && nth-- == 0) return rect.position + rect.size / 2;
    return std::nullopt;
}

} // namespace testutil

#include "support/client/EndX11Macros.h"
