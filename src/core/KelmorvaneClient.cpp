/*
 * Runs the graphical session: it sets up video and audio, then repeats passes over the screen on
 * top of the stack until the session stops running. A pass hands over the waiting events, makes
 * one per-frame call, runs the fixed updates that have come due and draws a frame. The member
 * holding the last update's tick ties the passes together, which keeps the update rate independent
 * of the frame rate. Durations measured on the way go into averages that other code can query.
 * Command-line handling waits until loading has finished, because its results are screens put on
 * the same stack.
 */
#include "core/KelmorvaneClient.h"

#include <chrono>
#include <memory>

#include "core/AverageTimeTracker.h"
#include "core/ClientServices.h"
#include "core/Log.h"
#include "core/WindowHost.h"
#include "gui/ControllerViews.h"
#include "gui/ItemDrawing.h"
#include "ingame/Encyclopedia.h"
#include "ingame/ItemUsageRegistry.h"
#include "ingame/ProcessUsageProvider.h"
#include "net/PasswordAuthenticator.h"
#include "net/ServerSession.h"
#include "net/SinglePlayerWorld.h"
#include "platform/EndGameOnInterrupt.h"
#include "progression/AchievementGraph.h"
#include "render/AudioManager.h"
#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "screens/AchievementGraphEditorDisplay.h"
#include "screens/ConnectingDisplay.h"
#include "screens/Display.h"
#include "screens/MessageDisplay.h"
#include "screens/PreloaderDisplay.h"
#include "screens/WorldDisplay.h"

uint64_t KelmorvaneClient::updateCounter = 0;
std::atomic<bool> KelmorvaneClient::quitRequested{false};
// A signal handler may only touch an atomic that is lock-free, so a platform without one fails to
// compile here.
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {

AverageTimeTracker fastUpdateTime;
AverageTimeTracker updateTime;
AverageTimeTracker frameTime;

// The steady clock never jumps when the system time is changed, so a difference of two readings is
// a true duration.
int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pushError(const std::string& text) { Display::navPush<MessageDisplay>(Material::alert, "Error", text); }

} // namespace

// The hooks have to be set before start reaches the init steps, because those steps skip a hook
// that is null.
KelmorvaneClient::KelmorvaneClient() {
    clientServices.initEncyclopedia = [] { encyclopedia.init(); };
    clientServices.initProcessUsage = [] { ProcessUsageProvider::init(); };
    clientServices.initItemUsage = [] { itemUsageRegistry.init(); };
    clientServices.worldLighting = &WorldDisplay::currentLighting;
    ItemDrawing::registerAll();
    ControllerViews::registerAll();
}

int KelmorvaneClient::run() {
    sdl::setAppId("kelmorvane");
    if (!sdl::initVideo()) return 1;
    AudioManager::init();
    initServerSessionTable();
    mainLoop();
    AudioManager::shutdown();
    sdl::quit();
    return 0;
}

void KelmorvaneClient::mainLoop() {
    {
        // The context lives in this inner scope so that it is destroyed before the static graphics
        // objects are released below.
        GraphicsContext context;
        Display::navPush<PreloaderDisplay>();
        sdl::hideCursor();
        last = 0;
        WindowHost host(context);
        platform::EndGameOnInterrupt interrupts([] { quitRequested.store(true); });
        while (running) runPass(host);
        // The screens go while the context they draw with is still there; the
        // loading screen stops its worker with it when the game ends early.
        Display::navStack.clear();
    }
    ContextGuiBackend::release();
    GraphicsContext::releaseStatics();
}

void KelmorvaneClient::runPass(LoopHost& host) {
    AudioManager::update();

    SDL_Event event;
    while (host.pollEvent(event)) {
        // Fetched again for each event, since the one before may have changed the screen. The
        // shared pointer keeps this screen alive even if its own handler takes it off the stack.
        std::shared_ptr<Display> screen = Display::getCurrent();
        if (!windowMaximized && sdl::isWindowShownEvent(event)) {
            windowMaximized = true;
            host.maximizeWindow();
        }
        if (sdl::isKeyDownEvent(event) && sdl::getScancode(event) == SDL_SCANCODE_F10) host.requestScreenshot();
        else screen->onEvent(event);
    }

    if (quitRequested.load()) {
        std::shared_ptr<Display> screen = Display::getCurrent();
        screen->onQuit();
    }

    {
        std::shared_ptr<Display> screen = Display::getCurrent();
        int64_t start = steadyNanos();
        screen->fastUpdate();
        fastUpdateTime.submitSample(static_cast<double>(steadyNanos() - start) / 1e6);
    }

    // One update per whole step since `last`; unsigned differences stay right
    // when the 32-bit tick count wraps.
    uint32_t now = static_cast<uint32_t>(host.getTicks());
    // With last at 40 and now at 100, 60 / 16 gives 3 updates and leaves 12 ms for the next pass.
    // Across the wrap, last 0xFFFFFFF0 and now 0x10 differ by 32, which gives 2.
    uint32_t due = (now - last) / updateStep;
    // With last at 0 and now at 1000, 62 updates are due. The code sets last to 1000 - 8 - 256 =
    // 736, and after 16 updates it stands at 992, still 8 ms into the current step.
    if (due > maxUpdatesPerPass) {
        Log::warn(formatString("Skipped $+ updates! Only 16 will be performed!", due));
        // Drop the backlog beyond the limit, keeping the part of a step already under way.
        last = now - (now - last) % updateStep - maxUpdatesPerPass * updateStep;
        due = maxUpdatesPerPass;
    }
    for (uint32_t i = 0; i < due; ++i) {
        std::shared_ptr<Display> screen = Display::getCurrent();
        // Counted before the call, so the first update already sees 1.
        ++updateCounter;
        int64_t start = steadyNanos();
        screen->update();
        updateTime.submitSample(static_cast<double>(steadyNanos() - start) / 1e6);
        last += updateStep;
    }

    // The ticks are read again because the updates took time themselves. If 5 ms have passed since
    // the last step the frame is told 11; if a whole step or more has passed it is told 0, as the
    // subtraction would wrap.
    const uint32_t sinceUpdate = static_cast<uint32_t>(host.getTicks()) - last;
    host.drawFrame(sinceUpdate < updateStep ? updateStep - sinceUpdate : 0);
}

void KelmorvaneClient::onPreloadingFinished() {
    // The first argument is the program's name, so without a second there is nothing to act on.
    // Past this check the subtraction of 2 below cannot wrap.
    if (args.size() <= 1) return;
    const std::string& command = args[1];
    size_t operands = args.size() - 2;

    if (command == "--singleplayer") {
        if (operands == 0) {
            pushError("--singleplayer: No world specified.");
            return;
        }
        const std::string& worldName = args[2];
        auto world = std::make_shared<SinglePlayerWorld>(worldName);
        // A world that fails to load still yields an object, which carries the reason as text; an
        // empty text means it can be shown.
        std::string fatalError = world->getFatalError();
        if (!fatalError.empty()) pushError(formatString("Error loading '$+':\n$+", worldName, fatalError));
        else Display::navPush<WorldDisplay>(world, world->getThePlayer());
    } else if (command == "--multiplayer") {
        if (operands != 3) {
            pushError("USAGE:\n--multiplayer <server> <username> <password>");
            return;
        }
        std::shared_ptr<Authenticator> authenticator = std::make_shared<PasswordAuthenticator>(args[3], args[4]);
        Display::navPush<ConnectingDisplay>(authenticator, args[2]);
    } else if (command == "--achievement-graph-editor") {
        if (operands != 1) {
            pushError("USAGE:\n--achievement-graph-editor <output-file>");
            return;
        }
        AchievementGraph::checkRedundantEdges();
        Display::setCurrent<AchievementGraphEditorDisplay>(args[2]);
    } else {
        pushError(formatString("Unrecognised command: '$+'", command));
    }
}

uint64_t KelmorvaneClient::getUpdateCounter() { return updateCounter; }
double KelmorvaneClient::getAverageFastUpdateTime() { return fastUpdateTime.getAverage(); }
double KelmorvaneClient::getAverageUpdateTime() { return updateTime.getAverage(); }
double KelmorvaneClient::getAverageFrameTime() { return frameTime.getAverage(); }
void KelmorvaneClient::notifyFrameTime(double ms) { frameTime.submitSample(ms); }
